/*
 * Defines the list class whose elements are mapped as SNRelative.
 */
#include "social/SNRelativities.h"

SN_DEFINE_LIST_CLASS(SNRelativities, SNRelative)
