/*
 * Defines SNSchools as a list class whose elements are SNSchool.
 */
#include "social/SNSchools.h"

SN_DEFINE_LIST_CLASS(SNSchools, SNSchool)
