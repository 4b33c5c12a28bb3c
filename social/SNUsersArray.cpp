/*
 * Defines the list of SNUser values that a reply holds.
 */
#include "social/SNUsersArray.h"

SN_DEFINE_LIST_CLASS(SNUsersArray, SNUser)
