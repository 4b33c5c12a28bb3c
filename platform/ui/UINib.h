#pragma once
// UINib: interface files by name. A nib here is a builder registered under the name of the bundle it
// belongs to (the bundle folder's name, "SNSdkResources.bundle"; "" for the main bundle) and its own
// name, as storyboard scenes are: it makes the owner's root view, its subviews and its outlets.
// Registrations last for the process. Any thread.

#include <memory>
#include <string>

#include "platform/ui/UIViewController.h"

class NSBundle;

class UINib {
public:
    UINib() = delete;

    static void registerNib(const std::string& bundleName, const std::string& nibName, UIViewController::ViewBuilder builder);
    // Whether the bundle (null: the main bundle) has a nib of that name.
    static bool hasNibNamed(const std::string& nibName, const NSBundle* bundle);
    // Makes the nib the controller's view builder: its view is built from the nib when it loads. Raises
    // NSInternalInconsistencyException ("Could not load NIB in bundle") when the bundle has no such nib.
    static void loadNibNamed(const std::string& nibName, const NSBundle* bundle, UIViewController& owner);
};
