/*
 * Defines the list class whose elements are mapped as SNPhoto.
 */
#include "social/SNPhotoArray.h"

SN_DEFINE_LIST_CLASS(SNPhotoArray, SNPhoto)
