/*
 * A scrolling table that lays out rows section by section from what the data source and delegate
 * report. It keeps cells only for rows in view and recycles the rest by reuse identifier.
 * loadGeometry turns counts and heights into per-section row origins and footer places; placeRows,
 * run from layout, uses them to pick visible rows, ask the data source for new cells and pool the
 * others. Row changes are batched between beginUpdates and endUpdates, then applyUpdates moves
 * kept cells to their new index paths. Touches highlight and select rows, and a left swipe or the
 * editing control shows a delete button whose tap asks the data source to commit.
 */
#include "platform/ui/UITableView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UISystemText.h"
#include "platform/ui/UITouch.h"

namespace {

// Seconds the update animation runs in applyUpdates when a row animation other than None is asked
// for.
constexpr NSTimeInterval kUpdateDuration = 0.3;

std::string deleteTitle(const std::optional<std::string>& title)
{
    // The delegate's own title wins; with none, the system text for "Delete" in the user's
    // language is used.
    return title ? *title : UISystemText("Delete");
}

}  // namespace

// Keeps the table's scrolling pan from starting on a sideways stroke, which belongs to the swipe that
// offers a row's delete button.
class UITableView::PanGate : public UIGestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override
    {
        auto* pan = dynamic_cast<UIPanGestureRecognizer*>(recognizer);
        // Any other recognizer is let through unchanged.
        if (!pan) return true;
        const CGPoint t = pan->translationInView(nullptr);
        // The pan begins only when vertical travel is at least the horizontal. A translation of
        // (3, 10) scrolls, (10, 3) is left to the swipe, and a tie counts as vertical.
        return std::abs(t.y) >= std::abs(t.x);
    }
};

UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIScrollView(frame), style_(style)
{
    setBackgroundColor(style == UITableViewStyleGrouped ? UIColor::colorWithRed(0.937, 0.937, 0.957, 1) : UIColor::whiteColor());
    panGate_ = std::make_shared<PanGate>();
    panGestureRecognizer()->setDelegate(panGate_);

    swipeLeft_ = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer* r) {
        // Swipes are ignored in editing mode, where the editing control offers deletion instead.
        if (r->state() != UIGestureRecognizerStateEnded || editing_) return;
        // keep holds the table alive for the rest of the handler, which calls out to the data
        // source and delegate.
        auto keep = sharedView();
        // Only a row under the swipe that the data source lets edit, and whose style is delete,
        // gets the button.
        if (auto ip = indexPathForRowAtPoint(r->locationInView(this)); ip && rowCanBeDeleted(*ip)) showDeleteConfirmation(*ip);
    });
    swipeLeft_->setDirection(UISwipeGestureRecognizerDirectionLeft);
    addGestureRecognizer(swipeLeft_);
    swipeRight_ = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer* r) {
        if (r->state() == UIGestureRecognizerStateEnded && !editing_) hideDeleteConfirmation();
    });
    swipeRight_->setDirection(UISwipeGestureRecognizerDirectionRight);
    addGestureRecognizer(swipeRight_);
}

UITableView::~UITableView() = default;

void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource)
{
    dataSource_ = std::move(dataSource);
    // Once loaded, a new data source reloads at once; before that, the first query or layout loads
    // lazily.
    if (loaded_) reloadData();
}

void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate)
{
    delegate_ = delegate;
    // The same object also serves as the scroll view's delegate; an expired pointer sets an empty
    // one there too.
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
    if (loaded_) reloadData();
}

void UITableView::setRowHeight(CGFloat height)
{
    rowHeight_ = height;
    if (loaded_) {
        // Geometry is recomputed at once so row rects are right before the next layout; before
        // loading, the first loadGeometry picks up the new height.
        loadGeometry();
        setNeedsLayout();
    }
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style)
{
    separatorStyle_ = style;
    setNeedsLayout();
}

void UITableView::setSeparatorColor(std::shared_ptr<UIColor> color)
{
    separatorColor_ = std::move(color);
    setNeedsLayout();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view)
{
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    setNeedsLayout();
}

// --- Cells ------------------------------------------------------------------------------------------

void UITableView::registerCellPrototype(const std::string& identifier, CellBuilder builder)
{
    prototypes_[identifier] = std::move(builder);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    // operator[] creates an empty pool for an unknown identifier.
    auto& pool = reusePool_[identifier];
    if (!pool.empty()) {
        // The most recently enqueued cell is handed out first, after prepareForReuse.
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = prototypes_.find(identifier);
    // With no pooled cell and no builder this returns nullptr, which the index-path overload turns
    // into an exception.
    if (it == prototypes_.end() || !it->second) return nullptr;
    return it->second();
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier, NSIndexPath)
{
    auto cell = dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        NSException::raise(NSInternalInconsistencyException,
                           NSString::format("unable to dequeue a cell with identifier %@ - must register a prototype for the identifier", identifier));
    }
    return cell;
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell)
{
    cell->removeFromSuperview();
    // Alpha is reset because applyUpdates fades leaving cells to 0 before they are enqueued.
    cell->setAlpha(1);
    // A cell without a reuse identifier is only taken off the view and never pooled.
    if (!cell->reuseIdentifier().empty()) reusePool_[cell->reuseIdentifier()].push_back(cell);
}

// --- Data and geometry ----------------------------------------------------------------------------

void UITableView::ensureLoaded()
{
    if (loaded_) return;
    loaded_ = true;
    loadGeometry();
}

void UITableView::loadGeometry()
{
    auto ds = dataSource();
    auto d = delegate();
    // Negative counts from the data source are treated as zero; with no data source the table has
    // no sections.
    const int64_t count = ds ? std::max<int64_t>(ds->numberOfSectionsInTableView(this), 0) : 0;
    sections_.assign(size_t(count), Section{});
    CGFloat y = 0;
    for (int64_t s = 0; s < count; ++s) {
        Section& section = sections_[size_t(s)];
        const int64_t rows = std::max<int64_t>(ds->tableViewNumberOfRowsInSection(this, s), 0);
        for (int64_t r = 0; r < rows; ++r) {
            const auto h = d ? d->tableViewHeightForRowAtIndexPath(this, NSIndexPath{s, r}) : std::nullopt;
            section.origins.push_back(y);
            // A row's height comes from the delegate, or rowHeight_ when it gives none, and is
            // never below zero. For example, rowHeight_ 44 and three rows give origins 0, 44 and
            // 88, with y at 132 before the footer.
            section.heights.push_back(std::max<CGFloat>(h.value_or(rowHeight_), 0));
            y += section.heights.back();
        }
        section.footerView = d ? d->tableViewViewForFooterInSection(this, s) : nullptr;
        const auto fh = d ? d->tableViewHeightForFooterInSection(this, s) : std::nullopt;
        // The footer height falls back to the footer view's own frame height, then to 0.
        section.footerHeight = std::max<CGFloat>(fh.value_or(section.footerView ? section.footerView->frame().size.height : 0), 0);
        // Origins run on across sections: each section's first row starts where the previous
        // footer ended.
        section.footerOrigin = y;
        y += section.footerHeight;
    }
}

CGFloat UITableView::contentHeight() const
{
    CGFloat height = 0;
    // Height is the end of the last section's footer plus the table footer view; an empty table
    // with no footer is 0 high.
    if (!sections_.empty()) height = sections_.back().footerOrigin + sections_.back().footerHeight;
    if (tableFooterView_) height += tableFooterView_->frame().size.height;
    return height;
}

bool UITableView::validIndexPath(NSIndexPath ip) const
{
    return ip.section >= 0 && ip.section < int64_t(sections_.size()) && ip.row >= 0 &&
           ip.row < int64_t(sections_[size_t(ip.section)].heights.size());
}

void UITableView::reloadData()
{
    hideDeleteConfirmation();
    // Visible cells go back to the pool before the geometry changes, so the next layout asks the
    // data source for fresh cells.
    for (auto& [ip, cell] : visible_) enqueue(cell);
    visible_.clear();
    selected_.reset();
    highlighted_.reset();
    // Setting loaded_ here makes a reload before any query count as the first load.
    loaded_ = true;
    loadGeometry();
    setNeedsLayout();
}

int64_t UITableView::numberOfSections()
{
    // Queries load the geometry lazily on first use.
    ensureLoaded();
    return int64_t(sections_.size());
}

int64_t UITableView::numberOfRowsInSection(int64_t section)
{
    ensureLoaded();
    return section >= 0 && section < int64_t(sections_.size()) ? int64_t(sections_[size_t(section)].heights.size()) : 0;
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath ip)
{
    ensureLoaded();
    // An index path outside the loaded geometry gives CGRectZero.
    if (!validIndexPath(ip)) return CGRectZero;
    const Section& s = sections_[size_t(ip.section)];
    return CGRectMake(0, s.origins[size_t(ip.row)], bounds().size.width, s.heights[size_t(ip.row)]);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point)
{
    ensureLoaded();
    // Points left or right of the bounds hit no row. The search is linear over all rows, and
    // zero-height rows can never match.
    if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        for (size_t r = 0; r < section.heights.size(); ++r) {
            if (point.y >= section.origins[r] && point.y < section.origins[r] + section.heights[r])
                return NSIndexPath{int64_t(s), int64_t(r)};
        }
    }
    return std::nullopt;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(NSIndexPath ip)
{
    // Layout runs first so cells exist for rows scrolled into view; a row out of view gives
    // nullptr.
    layoutIfNeeded();
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell)
{
    // This is a linear search of the visible map, so a cell not on screen gives nullopt.
    for (const auto& [ip, c] : visible_) {
        if (c.get() == cell) return ip;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells()
{
    layoutIfNeeded();
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (const auto& [ip, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows()
{
    layoutIfNeeded();
    std::vector<NSIndexPath> paths;
    for (const auto& [ip, cell] : visible_) paths.push_back(ip);
    return paths;
}

void UITableView::scrollToRowAtIndexPath(NSIndexPath ip, UITableViewScrollPosition position, bool animated)
{
    const CGRect rect = rectForRowAtIndexPath(ip);
    const CGFloat visibleHeight = bounds().size.height;
    CGFloat y = contentOffset().y;
    switch (position) {
    case UITableViewScrollPositionTop: y = rect.origin.y; break;
    case UITableViewScrollPositionMiddle: y = CGRectGetMidY(rect) - visibleHeight / 2; break;
    case UITableViewScrollPositionBottom: y = CGRectGetMaxY(rect) - visibleHeight; break;
    case UITableViewScrollPositionNone:
        // None scrolls only as far as needed. A row above the view aligns to the top, one below
        // aligns to the bottom, and one already fully visible leaves y alone.
        if (rect.origin.y < y) y = rect.origin.y;
        else if (CGRectGetMaxY(rect) > y + visibleHeight) y = CGRectGetMaxY(rect) - visibleHeight;
        break;
    }
    // The content size is refreshed first so the clamp below uses limits from the current content
    // height.
    setContentSize(CGSizeMake(bounds().size.width, contentHeight()));
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset(CGPointMake(contentOffset().x, y), animated);
}

// --- Layout -----------------------------------------------------------------------------------------

void UITableView::layoutSubviews()
{
    placeRows({});
}

void UITableView::configureCell(UITableViewCell& cell, NSIndexPath ip)
{
    // The delete control shows only while editing, and only for rows that rowCanBeDeleted allows.
    const bool deletable = editing_ && rowCanBeDeleted(ip);
    cell.setEditing(editing_, false);
    UITableViewCell* raw = &cell;
    // The callback keeps a raw cell pointer and looks up the cell's current index path when
    // tapped, so a cell reused for another row acts on the row it then shows.
    cell.showEditingControl(deletable, [this, raw] {
        auto keep = sharedView();
        if (auto at = indexPathForCell(raw)) showDeleteConfirmation(*at);
    });
    cell.setSeparatorShown(separatorStyle_ != UITableViewCellSeparatorStyleNone, separatorColor_);
    const bool selected = selected_ == ip;
    // Selection is pushed to the cell only when it differs, without animation.
    if (cell.isSelected() != selected) cell.setSelected(selected, false);
}

// Lays the visible rows out: makes the cells of rows that came into view (those in `appearing` fade
// in when this runs inside an update's animation) and puts away those that left it.
void UITableView::placeRows(const std::vector<NSIndexPath>& appearing)
{
    ensureLoaded();
    auto ds = dataSource();
    const CGFloat width = bounds().size.width;
    // The content size is set before the offset is read, so it matches the current geometry.
    setContentSize(CGSizeMake(width, contentHeight()));
    const CGFloat top = contentOffset().y;
    const CGFloat bottom = top + bounds().size.height;

    std::set<NSIndexPath> wanted;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        for (size_t r = 0; r < section.heights.size(); ++r) {
            const CGFloat y = section.origins[r];
            // A row is wanted when it overlaps the visible range at all, and zero-height rows
            // never get cells. For example, offset 100, bounds 400 high and 44-point rows give
            // rows 2 through 11.
            if (y < bottom && y + section.heights[r] > top && section.heights[r] > 0) wanted.insert({int64_t(s), int64_t(r)});
        }
    }
    for (auto it = visible_.begin(); it != visible_.end();) {
        // Cells for rows no longer in view go back to the pool.
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        enqueue(it->second);
        it = visible_.erase(it);
    }
    for (const NSIndexPath& ip : wanted) {
        const CGRect frame = CGRectMake(0, sections_[size_t(ip.section)].origins[size_t(ip.row)], width,
                                        sections_[size_t(ip.section)].heights[size_t(ip.row)]);
        auto it = visible_.find(ip);
        // A cell already shown for this row is only moved and reconfigured.
        if (it != visible_.end()) {
            it->second->setFrame(frame);
            configureCell(*it->second, ip);
            continue;
        }
        // Without a data source no new cells can be made, though rows already shown stay.
        if (!ds) break;
        auto cell = ds->tableViewCellForRowAtIndexPath(this, ip);
        if (!cell)
            NSException::raise(NSInternalInconsistencyException,
                               "UITableView dataSource must return a cell from tableViewCellForRowAtIndexPath");
        visible_[ip] = cell;
        const bool fades = std::find(appearing.begin(), appearing.end(), ip) != appearing.end();
        // The first frame and alpha are set without animation, so a fading cell starts at alpha 0
        // in place. The following setAlpha(1) is what animates inside applyUpdates' animation
        // block.
        UIView::performWithoutAnimation([&] {
            cell->setFrame(frame);
            cell->setAlpha(fades ? 0 : 1);
        });
        if (fades) cell->setAlpha(1);
        // Index 0 puts the cell below every other subview, including footers added later.
        insertSubview(cell, 0);
        configureCell(*cell, ip);
        // A freshly made cell for the swiped row has no delete button, so the swipe state is
        // dropped.
        if (swipedRow_ == ip && !cell->showingDeleteConfirmation()) swipedRow_.reset();
        if (auto d = delegate()) d->tableViewWillDisplayCellForRowAtIndexPath(this, cell.get(), ip);
    }

    // Footers are removed and re-added on each layout, so a section footer the delegate no longer
    // returns does not linger.
    for (const auto& footer : shownFooters_) footer->removeFromSuperview();
    shownFooters_.clear();
    for (const Section& section : sections_) {
        if (!section.footerView || section.footerHeight <= 0) continue;
        section.footerView->setFrame(CGRectMake(0, section.footerOrigin, width, section.footerHeight));
        addSubview(section.footerView);
        shownFooters_.push_back(section.footerView);
    }
    if (tableFooterView_) {
        // The table footer view keeps its own height and sits right after the last section's
        // footer.
        const CGFloat y = sections_.empty() ? 0 : sections_.back().footerOrigin + sections_.back().footerHeight;
        tableFooterView_->setFrame(CGRectMake(0, y, width, tableFooterView_->frame().size.height));
    }
}

// --- Updates --------------------------------------------------------------------------------------

void UITableView::beginUpdates()
{
    // Only the outermost beginUpdates clears the pending batch; nested calls just count.
    if (updateDepth_++ == 0) pending_ = PendingUpdates{};
}

void UITableView::endUpdates()
{
    // An unmatched endUpdates is ignored.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    // The batch is taken out and pending_ reset before applyUpdates runs.
    PendingUpdates updates = std::move(pending_);
    pending_ = PendingUpdates{};
    applyUpdates(std::move(updates));
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation)
{
    beginUpdates();
    pending_.inserted.insert(pending_.inserted.end(), indexPaths.begin(), indexPaths.end());
    // The last call's animation applies to the whole batch.
    pending_.animation = animation;
    endUpdates();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation)
{
    beginUpdates();
    pending_.deleted.insert(pending_.deleted.end(), indexPaths.begin(), indexPaths.end());
    pending_.animation = animation;
    endUpdates();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation)
{
    beginUpdates();
    pending_.reloaded.insert(pending_.reloaded.end(), indexPaths.begin(), indexPaths.end());
    pending_.animation = animation;
    endUpdates();
}

void UITableView::applyUpdates(PendingUpdates u)
{
    if (!loaded_) {
        // Nothing shown yet: the first layout loads whatever the data source holds then.
        setNeedsLayout();
        return;
    }
    auto keep = sharedView();
    auto ds = dataSource();
    // A change in section count can't be expressed as row updates, so the table reloads
    // everything.
    const int64_t sectionCount = ds ? ds->numberOfSectionsInTableView(this) : 0;
    if (sectionCount != int64_t(sections_.size())) {
        reloadData();
        return;
    }
    hideDeleteConfirmation();

    // Where each row that stays goes, section by section: the rows kept, in order, fill the places
    // that are not new.
    std::map<NSIndexPath, NSIndexPath> moved;
    std::set<NSIndexPath> deleted(u.deleted.begin(), u.deleted.end());
    std::set<NSIndexPath> inserted(u.inserted.begin(), u.inserted.end());
    std::set<NSIndexPath> reloaded(u.reloaded.begin(), u.reloaded.end());
    for (int64_t s = 0; s < sectionCount; ++s) {
        const int64_t before = int64_t(sections_[size_t(s)].heights.size());
        const int64_t after = ds->tableViewNumberOfRowsInSection(this, s);
        const auto countIn = [s](const std::set<NSIndexPath>& set, int64_t limit) {
            return int64_t(std::count_if(set.begin(), set.end(),
                                         [&](const NSIndexPath& ip) { return ip.section == s && ip.row >= 0 && ip.row < limit; }));
        };
        // Only deletions within the old row count and insertions within the new row count are
        // counted, and duplicates collapse through the sets.
        const int64_t deletions = countIn(deleted, before);
        const int64_t insertions = countIn(inserted, after);
        // For example, 5 rows before, 1 deletion and 2 insertions mean the data source must now
        // report 6 rows, or an exception is raised.
        if (after != before + insertions - deletions) {
            NSException::raise(
                NSInternalInconsistencyException,
                NSString::format("Invalid update: invalid number of rows in section %lld. The number of rows contained in an "
                                 "existing section after the update (%lld) must be equal to the number of rows contained in "
                                 "that section before the update (%lld), plus or minus the number of rows inserted or "
                                 "deleted from that section (%lld inserted, %lld deleted).",
                                 s, after, before, insertions, deletions));
        }
        // Kept old rows fill, in order, the new positions not taken by insertions. For example,
        // with 4 rows, deleting row 1 and inserting row 0 maps old 0 to 1, 2 to 2 and 3 to 3.
        int64_t next = 0;
        for (int64_t r = 0; r < before; ++r) {
            if (deleted.count({s, r})) continue;
            while (inserted.count({s, next})) ++next;
            moved[{s, r}] = {s, next++};
        }
    }

    std::vector<std::shared_ptr<UITableViewCell>> fading;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> remapped;
    std::vector<NSIndexPath> appearing(u.inserted.begin(), u.inserted.end());
    // Deleted rows' cells fade. Reloaded rows' cells go to the pool and their new position gets a
    // fresh cell that fades in. The rest are rekeyed to their new index paths.
    for (auto& [ip, cell] : visible_) {
        auto to = moved.find(ip);
        if (to == moved.end()) {
            fading.push_back(cell);
        } else if (reloaded.count(ip)) {
            enqueue(cell);
            appearing.push_back(to->second);
        } else {
            remapped[to->second] = cell;
        }
    }
    visible_ = std::move(remapped);
    if (selected_) {
        // The selection follows its row, and is cleared if that row was deleted.
        auto to = moved.find(*selected_);
        if (to == moved.end()) selected_.reset();
        else selected_ = to->second;
    }
    // The highlight is cleared rather than remapped.
    if (highlighted_) setHighlightedRow(std::nullopt);
    loadGeometry();

    const bool animated = u.animation != UITableViewRowAnimationNone;
    if (!animated) {
        // Without animation, deleted rows' cells are pooled at once.
        for (const auto& cell : fading) enqueue(cell);
        placeRows({});
        return;
    }
    std::weak_ptr<UIView> weak = keep;
    UIView::animateWithDuration(
        kUpdateDuration,
        [&] {
            // Running placeRows inside the animation block lets new and reloaded cells fade in and
            // kept cells slide to their new frames, while deleted ones fade out.
            placeRows(appearing);
            for (const auto& cell : fading) cell->setAlpha(0);
        },
        [weak, fading](bool) {
            auto table = std::static_pointer_cast<UITableView>(weak.lock());
            for (const auto& cell : fading) {
                if (table) table->enqueue(cell);
                else cell->removeFromSuperview();
            }
        });
}

// --- Selection ------------------------------------------------------------------------------------

void UITableView::selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated, UITableViewScrollPosition position)
{
    ensureLoaded();
    // Any other selected row is deselected first, even when the new path is nullopt or invalid, so
    // passing nullopt clears the selection.
    if (selected_ && selected_ != indexPath) deselectRowAtIndexPath(*selected_, animated);
    if (!indexPath || !validIndexPath(*indexPath)) return;
    selected_ = indexPath;
    if (auto it = visible_.find(*indexPath); it != visible_.end()) it->second->setSelected(true, animated);
    // Scrolling happens only for a position other than None.
    if (position != UITableViewScrollPositionNone) scrollToRowAtIndexPath(*indexPath, position, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath indexPath, bool animated)
{
    // Deselecting a row that is not the selected one does nothing.
    if (selected_ != indexPath) return;
    selected_.reset();
    if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setSelected(false, animated);
}

void UITableView::userSelectRow(NSIndexPath indexPath)
{
    // Taps do nothing when selection is off, or in editing mode unless selection is allowed then.
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
    auto keep = sharedView();
    auto d = delegate();
    // The delegate may redirect the selection to another row or veto it with nullopt; without a
    // delegate the tapped row is used.
    const std::optional<NSIndexPath> target = d ? d->tableViewWillSelectRowAtIndexPath(this, indexPath) : indexPath;
    if (!target || !validIndexPath(*target)) return;
    // Deselection of the old row is reported before selection of the new. Reselecting the same row
    // sends only didSelect.
    if (selected_ && selected_ != target) {
        const NSIndexPath previous = *selected_;
        deselectRowAtIndexPath(previous, false);
        if (d) d->tableViewDidDeselectRowAtIndexPath(this, previous);
    }
    selected_ = target;
    if (auto it = visible_.find(*target); it != visible_.end()) it->second->setSelected(true, false);
    if (d) d->tableViewDidSelectRowAtIndexPath(this, *target);
}

void UITableView::setHighlightedRow(std::optional<NSIndexPath> indexPath)
{
    if (highlighted_ == indexPath) return;
    if (highlighted_) {
        // Only a visible cell's look changes; a highlighted row off screen is just recorded.
        if (auto it = visible_.find(*highlighted_); it != visible_.end()) it->second->setHighlighted(false, false);
    }
    highlighted_ = indexPath;
    if (highlighted_) {
        if (auto it = visible_.find(*highlighted_); it != visible_.end()) it->second->setHighlighted(true, false);
    }
}

// --- Touches: a tap selects the row under it ----------------------------------------------------------

void UITableView::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    if (touches.empty()) return;
    // While a delete button is shown, a touch just dismisses it when it ends and selects nothing.
    if (swipedRow_) {
        touchDismissesDelete_ = true;
        return;
    }
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
    // The row under the first touch is highlighted; a point over no row clears the highlight.
    setHighlightedRow(indexPathForRowAtPoint(touches.front()->locationInView(this)));
}

void UITableView::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    if (touches.empty() || !highlighted_) return;
    // Dragging off the highlighted row unhighlights it, so lifting the finger then selects
    // nothing.
    if (!CGRectContainsPoint(rectForRowAtIndexPath(*highlighted_), touches.front()->locationInView(this)))
        setHighlightedRow(std::nullopt);
}

void UITableView::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    if (touchDismissesDelete_) {
        touchDismissesDelete_ = false;
        hideDeleteConfirmation();
        return;
    }
    if (touches.empty() || !highlighted_) return;
    const NSIndexPath ip = *highlighted_;
    const bool inside = CGRectContainsPoint(rectForRowAtIndexPath(ip), touches.front()->locationInView(this));
    setHighlightedRow(std::nullopt);
    // Selection happens only when the finger lifts inside the highlighted row's rect.
    if (inside) userSelectRow(ip);
}

void UITableView::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    // A cancelled touch also drops a pending delete dismissal, so the button stays shown.
    touchDismissesDelete_ = false;
    setHighlightedRow(std::nullopt);
}

// --- Editing ----------------------------------------------------------------------------------------

bool UITableView::rowCanBeDeleted(NSIndexPath indexPath)
{
    auto ds = dataSource();
    // A row can be deleted only if it is in the loaded geometry, the data source allows editing
    // it, and its editing style is delete, which is the default with no delegate.
    if (!ds || !validIndexPath(indexPath) || !ds->tableViewCanEditRowAtIndexPath(this, indexPath)) return false;
    auto d = delegate();
    return (d ? d->tableViewEditingStyleForRowAtIndexPath(this, indexPath) : UITableViewCellEditingStyleDelete) ==
           UITableViewCellEditingStyleDelete;
}

void UITableView::setEditing(bool editing, bool animated)
{
    if (editing == editing_) return;
    // Any swipe delete button is dismissed first, then visible cells are reconfigured to show or
    // hide the editing control.
    hideDeleteConfirmation();
    editing_ = editing;
    for (auto& [ip, cell] : visible_) configureCell(*cell, ip);
    setNeedsLayout();
}

void UITableView::showDeleteConfirmation(NSIndexPath indexPath)
{
    // When the button is already shown for this row nothing happens; another row's button is
    // hidden first, which sends didEnd for that row.
    if (swipedRow_ == indexPath) return;
    hideDeleteConfirmation();
    auto cell = cellForRowAtIndexPath(indexPath);
    // Only a row whose cell is on screen can show the button.
    if (!cell) return;
    swipedRow_ = indexPath;
    // The highlight is cleared so the swiped row does not also look pressed.
    setHighlightedRow(std::nullopt);
    auto d = delegate();
    if (d) d->tableViewWillBeginEditingRowAtIndexPath(this, indexPath);
    const std::string title = deleteTitle(d ? d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(this, indexPath)
                                            : std::nullopt);
    UITableViewCell* raw = cell.get();
    // Tapping the button finds the cell's current row and commits the deletion there; a cell no
    // longer visible does nothing.
    cell->showDeleteButton(title, [this, raw] {
        auto keep = sharedView();
        if (auto at = indexPathForCell(raw)) commitDeletion(*at);
    });
}

void UITableView::hideDeleteConfirmation()
{
    if (!swipedRow_) return;
    const NSIndexPath row = *swipedRow_;
    // swipedRow_ is cleared before the delegate is called, so a delegate that calls back into the
    // table sees no button shown.
    swipedRow_.reset();
    if (auto it = visible_.find(row); it != visible_.end()) it->second->hideDeleteButton();
    if (auto d = delegate()) d->tableViewDidEndEditingRowAtIndexPath(this, row);
}

void UITableView::commitDeletion(NSIndexPath indexPath)
{
    hideDeleteConfirmation();
    // This method itself changes no rows; the data source is expected to update the table after
    // committing.
    if (auto ds = dataSource()) ds->tableViewCommitEditingStyleForRowAtIndexPath(this, UITableViewCellEditingStyleDelete, indexPath);
}
