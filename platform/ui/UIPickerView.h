#pragma once
// UIPickerView: one spinning wheel of rows per component, side by side, the selected row of each in the
// middle between two lines. Counts come from the data source and titles from the delegate when the
// picker first lays out and on every reload. A finger dragging a wheel and lifting selects the row that
// ends up in the middle; a tap on a row above or below the middle selects that row; either way the
// delegate hears of a new selection, and of a wheel that goes round coming back to its row after whole
// turns (selectRow in code tells no one). Rows are labels, so listings name the rows in sight. The
// picker keeps its drags from the recognizers of the views around it (a table holding it does not
// scroll).
//
// The data source and the delegate are not owned. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

class UIPickerView;

class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual int64_t numberOfComponentsInPickerView(UIPickerView* pickerView) = 0;
    virtual int64_t pickerViewNumberOfRowsInComponent(UIPickerView* pickerView, int64_t component) = 0;
};

class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;
    // Empty: the row shows no title.
    virtual std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView* pickerView, int64_t row,
                                                                         int64_t component)
    {
        return std::nullopt;
    }
    virtual void pickerViewDidSelectRowInComponent(UIPickerView* pickerView, int64_t row, int64_t component) {}
    // Empty: the components share the width equally.
    virtual std::optional<CGFloat> pickerViewWidthForComponent(UIPickerView* pickerView, int64_t component)
    {
        return std::nullopt;
    }
    // Empty: 32 points.
    virtual std::optional<CGFloat> pickerViewRowHeightForComponent(UIPickerView* pickerView, int64_t component)
    {
        return std::nullopt;
    }
};

class UIPickerView : public UIView {
public:
    UIPickerView() : UIPickerView(CGRectZero) {}
    // A zero size becomes the platform's 320 x 216.
    explicit UIPickerView(CGRect frame);

    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource);
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate);

    int64_t numberOfComponents() const;
    int64_t numberOfRowsInComponent(int64_t component) const;
    // Asks the data source and the delegate again; selections are kept within the new counts.
    void reloadAllComponents();
    void reloadComponent(int64_t component);
    // A row past the end selects the last row. The platform turns the wheel; here it jumps.
    void selectRow(int64_t row, int64_t component, bool animated);
    // -1 for a component without rows (or no such component).
    int64_t selectedRowInComponent(int64_t component) const;
    // How many rows the last touch on the wheel turned it: positive towards later rows, with the whole
    // turns of a wheel that goes round (a drag of one whole turn gives its row count). 0 before any
    // touch, after selectRow and reloads, and for no such component. The date picker reads it while it
    // hears of a selection: its 12-hour wheel moves the time by as many hours as it turned.
    int64_t rowsTurnedInComponent(int64_t component) const;
    CGSize rowSizeForComponent(int64_t component) const;
    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool shows);
    // A wrapping wheel goes round: its first row follows its last (the date picker's hours and
    // minutes). Off for every component unless set; kept across reloads.
    bool wrapsComponent(int64_t component) const { return wrapping_.count(component) > 0; }
    void setWrapsComponent(int64_t component, bool wraps);

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;

private:
    struct Component {
        bool wraps = false;
        int64_t rows = 0;
        int64_t selected = 0;
        int64_t turned = 0;
        CGFloat rowHeight = 32;
        CGFloat dragOffset = 0;
        std::shared_ptr<UIView> column;
        std::vector<std::shared_ptr<UILabel>> labels;
    };
    void ensureLoaded() const;
    void load(int64_t component);
    void placeRows(Component& c);
    int64_t componentAt(CGPoint point) const;
    void finishTouch(CGPoint point, bool tap);

    std::weak_ptr<UIPickerViewDataSource> dataSource_;
    std::weak_ptr<UIPickerViewDelegate> delegate_;
    mutable std::vector<Component> components_;
    mutable bool loaded_ = false;
    bool showsSelectionIndicator_ = true;
    std::set<int64_t> wrapping_;
    std::weak_ptr<UITouch> touch_;
    int64_t touchComponent_ = -1;
    CGFloat touchStartY_ = 0;
    bool dragging_ = false;
};
