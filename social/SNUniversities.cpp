/*
 * Defines SNUniversities' list-class support through SN_DEFINE_LIST_CLASS, with SNUniversity as
 * its element type.
 */
#include "social/SNUniversities.h"

SN_DEFINE_LIST_CLASS(SNUniversities, SNUniversity)
