/*
 * Defines the SNGroupLinks list through the shared macro, with SNGroupLink as its element.
 */
#include "social/SNGroupLinks.h"

SN_DEFINE_LIST_CLASS(SNGroupLinks, SNGroupLink)
