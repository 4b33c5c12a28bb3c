#pragma once
// UICollectionViewCell: one item of a collection view. Its content lies in contentView, which fills
// the cell. Made by the collection view from the class registered for its reuse identifier.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/UIView.h"

class UICollectionViewCell : public UIView {
public:
    explicit UICollectionViewCell(CGRect frame);
    UICollectionViewCell() : UICollectionViewCell(CGRectZero) {}

    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called before the collection view hands the cell out again; subclasses reset what they show.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;

private:
    friend class UICollectionView;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
};
