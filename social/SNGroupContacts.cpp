/*
 * Defines the SNGroupContacts list through the shared macro, with SNGroupContact as its element.
 */
#include "social/SNGroupContacts.h"

SN_DEFINE_LIST_CLASS(SNGroupContacts, SNGroupContact)
