/*
 * Builds a sheet with a status strip and a navigation bar on top and text labels below them. The
 * constructor wires the bar's cancel and send items to the stored actions, setLines replaces the
 * labels, and layoutSubviews stacks them under the bar.
 */
#include "platform/system/ComposeSheetView.h"

#include "platform/graphics/UIFont.h"
#include "platform/ui/UINavigationItem.h"

namespace {

constexpr CGFloat kStatusBar = 20;
constexpr CGFloat kBarHeight = 44;
constexpr CGFloat kMargin = 15;

}  // namespace

ComposeSheetView::ComposeSheetView(CGRect frame, const std::string& title, const std::string& sendTitle) : UIView(frame)
{
    setBackgroundColor(UIColor::whiteColor());
    bar_ = std::make_shared<UINavigationBar>(CGRectMake(0, kStatusBar, frame.size.width, kBarHeight));
    statusBar_ = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, kStatusBar));
    statusBar_->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    addSubview(statusBar_);
    addSubview(bar_);

    // The items hold their actions; the sheet outlives neither, so they may call back into it.
    cancelItem_ = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemCancel, [this](UIBarButtonItem*) {
        // The action is read at tap time, so setting it after construction still takes effect;
        // with none set, a tap does nothing.
        if (onCancel_) onCancel_();
    });
    sendItem_ = std::make_shared<UIBarButtonItem>(sendTitle, UIBarButtonItemStyleDone, [this](UIBarButtonItem*) {
        if (onSend_) onSend_();
    });
    auto item = std::make_shared<UINavigationItem>(title);
    item->setLeftBarButtonItem(cancelItem_);
    item->setRightBarButtonItem(sendItem_);
    bar_->setItems({item});
    setNeedsLayout();
}

void ComposeSheetView::setLines(const std::vector<Line>& lines)
{
    // Earlier labels are detached from the view before being forgotten, so each call replaces the
    // lines rather than adding to them.
    for (const auto& label : lineLabels_) label->removeFromSuperview();
    lineLabels_.clear();
    for (const Line& line : lines) {
        auto label = std::make_shared<UILabel>();
        label->setFont(UIFont::systemFontOfSize(15));
        label->setNumberOfLines(0);
        // A heading is joined to its text with one space: "Subject:" and "Hello" show as "Subject:
        // Hello".
        label->setText(line.heading.empty() ? line.text : line.heading + " " + line.text);
        addSubview(label);
        lineLabels_.push_back(label);
    }
    setNeedsLayout();
}

void ComposeSheetView::layoutSubviews()
{
    const CGRect b = bounds();
    statusBar_->setFrame(CGRectMake(0, 0, b.size.width, kStatusBar));
    bar_->setFrame(CGRectMake(0, kStatusBar, b.size.width, kBarHeight));
    // The first label starts 8 points below the bar's bottom edge, at 72.
    CGFloat y = kStatusBar + kBarHeight + 8;
    const CGFloat width = b.size.width - 2 * kMargin;
    for (const auto& label : lineLabels_) {
        const CGSize size = label->sizeThatFits(CGSizeMake(width, 0));
        // Each label is at least 20 points tall and is followed by a 10-point gap: a 20-point
        // first label at 72 puts the next one at 102.
        const CGFloat height = std::max<CGFloat>(size.height, 20);
        label->setFrame(CGRectMake(kMargin, y, width, height));
        y += height + 10;
    }
}
