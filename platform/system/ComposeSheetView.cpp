#include "platform/system/ComposeSheetView.h"

#include "platform/graphics/UIFont.h"
#include "platform/ui/UISystemText.h"

namespace {

constexpr CGFloat kStatusBar = 20;
constexpr CGFloat kBarHeight = 44;
constexpr CGFloat kMargin = 15;
// A title or button text too long for the bar in the user's language is drawn smaller, down to this.
constexpr CGFloat kSmallestTextScale = 0.7;

void shrinkToFit(UILabel& label)
{
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(kSmallestTextScale);
}

}  // namespace

ComposeSheetView::ComposeSheetView(CGRect frame, const std::string& title, const std::string& sendTitle) : UIView(frame)
{
    setBackgroundColor(UIColor::whiteColor());
    bar_ = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, kStatusBar + kBarHeight));
    bar_->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    addSubview(bar_);

    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setText(title);
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    shrinkToFit(*titleLabel_);
    bar_->addSubview(titleLabel_);

    cancelButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
    cancelButton_->setTitle(UISystemText("Cancel"), UIControlStateNormal);
    shrinkToFit(*cancelButton_->titleLabel());
    cancelButton_->addTarget([this](UIControl*) {
        if (onCancel_) onCancel_();
    }, UIControlEventTouchUpInside);
    bar_->addSubview(cancelButton_);

    sendButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
    sendButton_->setTitle(sendTitle, UIControlStateNormal);
    sendButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    shrinkToFit(*sendButton_->titleLabel());
    sendButton_->addTarget([this](UIControl*) {
        if (onSend_) onSend_();
    }, UIControlEventTouchUpInside);
    bar_->addSubview(sendButton_);
    setNeedsLayout();
}

void ComposeSheetView::setLines(const std::vector<Line>& lines)
{
    for (const auto& label : lineLabels_) label->removeFromSuperview();
    lineLabels_.clear();
    for (const Line& line : lines) {
        auto label = std::make_shared<UILabel>();
        label->setFont(UIFont::systemFontOfSize(15));
        label->setNumberOfLines(0);
        label->setText(line.heading.empty() ? line.text : line.heading + " " + line.text);
        addSubview(label);
        lineLabels_.push_back(label);
    }
    setNeedsLayout();
}

void ComposeSheetView::layoutSubviews()
{
    const CGRect b = bounds();
    bar_->setFrame(CGRectMake(0, 0, b.size.width, kStatusBar + kBarHeight));
    // A gap on each side of the title, so that a long title and long button titles keep apart.
    titleLabel_->setFrame(CGRectMake(86, kStatusBar, b.size.width - 172, kBarHeight));
    cancelButton_->setFrame(CGRectMake(8, kStatusBar, 72, kBarHeight));
    sendButton_->setFrame(CGRectMake(b.size.width - 80, kStatusBar, 72, kBarHeight));
    // The bar's two buttons read as one pair: one made smaller to fit makes the other as small.
    UIButton::fitTitlesTogether({cancelButton_.get(), sendButton_.get()});
    CGFloat y = kStatusBar + kBarHeight + 8;
    const CGFloat width = b.size.width - 2 * kMargin;
    for (const auto& label : lineLabels_) {
        const CGSize size = label->sizeThatFits(CGSizeMake(width, 0));
        const CGFloat height = std::max<CGFloat>(size.height, 20);
        label->setFrame(CGRectMake(kMargin, y, width, height));
        y += height + 10;
    }
}
