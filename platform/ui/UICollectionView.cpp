/*
 * A horizontal strip view that pulls every item from its data source when laid out, recycles cells
 * through a pool per reuse identifier, and animates deletions. reloadData only marks the strip
 * unloaded. The next layoutSubviews calls loadItems, whose data source calls dequeue cells, and
 * placeItems then sets their frames. Deletions gather in pendingDeletions_ while a batch is open.
 * applyDeletions then checks them against the data source's new counts, sends the deleted cells to
 * the pool, shifts the rows of the rest and slides them into place.
 */
#include "platform/ui/UICollectionView.h"

#include <algorithm>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

UICollectionView::UICollectionView(CGRect frame) : UIScrollView(frame) {}

void UICollectionView::registerCellFactory(const std::string& identifier, CellFactory factory)
{
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                               NSIndexPath indexPath)
{
    // The size is taken before choosing a cell, so a pooled cell and a new one both start at the
    // origin with the item's size.
    const CGSize size = sizeOf(indexPath);
    auto& pool = reusePool_[identifier];
    if (!pool.empty()) {
        // The pool works last in, first out.
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        cell->setFrame(CGRectMake(0, 0, size.width, size.height));
        return cell;
    }
    auto factory = factories_.find(identifier);
    if (factory == factories_.end())
        NSException::raise(NSInternalInconsistencyException,
                           "could not dequeue a view of kind: UICollectionElementKindCell with identifier " + identifier +
                               " - must register a nib or a class for the identifier");
    auto cell = factory->second(CGRectMake(0, 0, size.width, size.height));
    // Set here because the pool is keyed by this identifier when the cell is later removed.
    cell->reuseIdentifier_ = identifier;
    return cell;
}

void UICollectionView::setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource)
{
    dataSource_ = std::move(dataSource);
    reloadData();
}

void UICollectionView::setCollectionDelegate(std::weak_ptr<UICollectionViewDelegate> delegate)
{
    collectionDelegate_ = delegate;
    setDelegate(std::move(delegate));
    // The new delegate may give other item sizes, so an already loaded strip is placed again
    // without animation.
    if (loaded_) placeItems(false, {});
}

void UICollectionView::setItemSize(CGSize size)
{
    itemSize_ = size;
    if (loaded_) placeItems(false, {});
}

void UICollectionView::setMinimumInteritemSpacing(CGFloat spacing)
{
    spacing_ = spacing;
    if (loaded_) placeItems(false, {});
}

void UICollectionView::reloadData()
{
    // Only marks the strip; the items are rebuilt at the next layoutSubviews.
    loaded_ = false;
    ++generation_;   // a batch's completion still waiting finds the strip reloaded
    setNeedsLayout();
}

int64_t UICollectionView::numberOfSections() const
{
    auto source = dataSource();
    return source ? source->numberOfSectionsInCollectionView(const_cast<UICollectionView*>(this)) : 0;
}

int64_t UICollectionView::numberOfItemsInSection(int64_t section) const
{
    // Once loaded, the answer comes from the counts_ snapshot rather than the data source, and a
    // section out of range gives 0.
    if (loaded_) return section >= 0 && section < int64_t(counts_.size()) ? counts_[size_t(section)] : 0;
    auto source = dataSource();
    return source ? source->collectionViewNumberOfItemsInSection(const_cast<UICollectionView*>(this), section) : 0;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(NSIndexPath indexPath) const
{
    // Linear search over the loaded items.
    for (const Item& item : items_)
        if (item.indexPath == indexPath) return item.cell;
    return nullptr;
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() const
{
    std::vector<std::shared_ptr<UICollectionViewCell>> cells;
    for (const Item& item : items_) cells.push_back(item.cell);
    return cells;
}

void UICollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion)
{
    // Loading first records counts_ before the updates change the data source, so applyDeletions
    // can compare before and after.
    if (!loaded_) loadItems();
    ++batchDepth_;
    try {
        if (updates) updates();
    } catch (...) {
        --batchDepth_;
        pendingDeletions_.clear();
        throw;
    }
    --batchDepth_;
    applyDeletions(true, std::move(completion));
}

void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths)
{
    if (!loaded_) loadItems();
    pendingDeletions_.insert(pendingDeletions_.end(), indexPaths.begin(), indexPaths.end());
    // Outside a batch the deletion is applied and animated at once; inside one it waits for
    // performBatchUpdates.
    if (batchDepth_ == 0) applyDeletions(true, {});
}

void UICollectionView::applyDeletions(bool animated, std::function<void(bool finished)> completion)
{
    std::vector<NSIndexPath> deleted = std::move(pendingDeletions_);
    pendingDeletions_.clear();
    // Sorting enables the binary_search below, and dropping duplicates makes a path deleted twice
    // count once.
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());

    // The data source must already show the deletions.
    auto source = dataSource();
    const int64_t sections = source ? source->numberOfSectionsInCollectionView(this) : 0;
    std::vector<int64_t> counts;
    for (int64_t s = 0; s < sections; ++s) {
        // A section missing from the old counts counts as 0 before.
        const int64_t before = s < int64_t(counts_.size()) ? counts_[size_t(s)] : 0;
        const int64_t removed = std::count_if(deleted.begin(), deleted.end(), [s](const NSIndexPath& p) { return p.section == s; });
        const int64_t after = source->collectionViewNumberOfItemsInSection(this, s);
        // E.g. 5 items before and rows 1 and 3 deleted: the data source must now answer 3, or this
        // raises.
        if (after != before - removed)
            NSException::raise(NSInternalInconsistencyException,
                               NSString::format("Invalid update: invalid number of items in section %lld. The number of items "
                                                "contained in an existing section after the update (%lld) must be equal to "
                                                "the number of items contained in that section before the update (%lld), "
                                                "minus the number of items deleted from that section (%lld).",
                                                s, after, before, removed));
        counts.push_back(after);
    }
    for (const NSIndexPath& p : deleted) {
        // Checked against the old counts_, which are only replaced once both checks pass.
        if (p.section < 0 || p.section >= int64_t(counts_.size()) || p.row < 0 || p.row >= counts_[size_t(p.section)])
            NSException::raise(NSInternalInconsistencyException,
                               "attempt to delete item " + std::to_string(p.row) + " from section " +
                                   std::to_string(p.section) + ", which does not exist");
    }
    counts_ = std::move(counts);

    std::vector<Item> kept;
    for (Item& item : items_) {
        if (std::binary_search(deleted.begin(), deleted.end(), item.indexPath)) {
            item.cell->removeFromSuperview();
            // Deleted cells return to the pool of their reuse identifier.
            reusePool_[item.cell->reuseIdentifier()].push_back(item.cell);
            continue;
        }
        // Each deletion earlier in the same section moves the item back one row: with rows 1 and 3
        // deleted, row 4 becomes row 2.
        const int64_t before = std::count_if(deleted.begin(), deleted.end(), [&](const NSIndexPath& p) {
            return p.section == item.indexPath.section && p.row < item.indexPath.row;
        });
        item.indexPath.row -= before;
        kept.push_back(std::move(item));
    }
    items_ = std::move(kept);
    placeItems(animated, std::move(completion));
}

CGSize UICollectionView::sizeOf(NSIndexPath indexPath)
{
    if (auto delegate = collectionDelegate())
        if (auto size = delegate->collectionViewSizeForItemAtIndexPath(this, indexPath)) return *size;
    return itemSize_;
}

void UICollectionView::loadItems()
{
    // Current cells go to the pool first, so the data source's dequeue calls below can hand them
    // out again.
    for (Item& item : items_) {
        item.cell->removeFromSuperview();
        reusePool_[item.cell->reuseIdentifier()].push_back(item.cell);
    }
    items_.clear();
    counts_.clear();
    // Set before the data source is asked, so numberOfItemsInSection during loading answers from
    // counts_ as filled so far.
    loaded_ = true;
    auto source = dataSource();
    if (!source) return;
    const int64_t sections = source->numberOfSectionsInCollectionView(this);
    for (int64_t s = 0; s < sections; ++s) {
        const int64_t count = source->collectionViewNumberOfItemsInSection(this, s);
        counts_.push_back(count);
        for (int64_t i = 0; i < count; ++i) {
            const NSIndexPath path = NSIndexPath::indexPathForRow(i, s);
            auto cell = source->collectionViewCellForItemAtIndexPath(this, path);
            // A missing cell raises rather than leaving a gap in items_.
            if (!cell)
                NSException::raise(NSInternalInconsistencyException,
                                   "the collection view's data source returned nil from -collectionView:cellForItemAtIndexPath:");
            addSubview(cell);
            items_.push_back(Item{path, cell});
        }
    }
    placeItems(false, {});
}

void UICollectionView::placeItems(bool animated, std::function<void(bool finished)> completion)
{
    std::vector<CGRect> frames;
    CGFloat x = 0;
    const CGFloat height = bounds().size.height;
    for (const Item& item : items_) {
        const CGSize size = sizeOf(item.indexPath);
        // Items are centred vertically and never placed above the top. E.g. three 50 x 50 items
        // with spacing 10 in a view 100 high land at x 0, 60 and 120, y 25.
        frames.push_back(CGRectMake(x, std::max<CGFloat>(0, (height - size.height) / 2), size.width, size.height));
        x += size.width + spacing_;
    }
    // The trailing spacing is dropped; the example above gives a content width of 170.
    setContentSize(CGSizeMake(items_.empty() ? 0 : x - spacing_, height));
    // Frames are computed now and applied by place, either at once or inside the animation.
    auto place = [this, frames] {
        for (size_t i = 0; i < items_.size(); ++i) items_[i].cell->setFrame(frames[i]);
    };
    if (!animated) {
        place();
        if (completion) completion(true);
        return;
    }
    // The completion reports not finished when the view is gone or reloadData has bumped
    // generation_ before the animation ends.
    const uint64_t generation = generation_;
    std::weak_ptr<UIView> weak = sharedView();
    UIView::animateWithDuration(0.3, place, [weak, generation, completion = std::move(completion)](bool finished) {
        auto self = std::static_pointer_cast<UICollectionView>(weak.lock());
        if (completion) completion(finished && self && self->generation_ == generation);
    });
}

void UICollectionView::layoutSubviews()
{
    UIScrollView::layoutSubviews();
    // This is where loading happens after construction or reloadData.
    if (!loaded_) loadItems();
}
