/*
 * Defines the SNGroups list through the shared macro, with SNGroup as its element.
 */
#include "social/SNGroups.h"

SN_DEFINE_LIST_CLASS(SNGroups, SNGroup)
