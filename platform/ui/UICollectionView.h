#pragma once
// UICollectionView: a scrolling strip of items laid out in one row, left to right (a horizontal flow
// layout: items of the delegate's sizes, minimumInteritemSpacing apart, centred in the view's height),
// filled by its data source.
//
// Cells: classes are registered per reuse identifier (registerClass); the data source's
// collectionViewCellForItemAtIndexPath asks dequeueReusableCellWithReuseIdentifier for a cell, which
// hands out a cell of the pool or makes a new one. The view loads every item when it is first laid out
// and again on reloadData (its strips are short); replaced cells go back to the pool.
//
// Updates: deleteItemsAtIndexPaths removes items at once, or together at the end of
// performBatchUpdates; the remaining items slide into place over 0.3 s of the main run loop and the
// batch's completion runs when they are in place. The data source's counts must agree with the
// deletions, as on the platform: otherwise NSInternalInconsistencyException is raised.
//
// Index paths name items by section and item (NSIndexPath's `row` is the item). Data source and
// delegate are not owned. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UIScrollView.h"

class UICollectionView;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual int64_t numberOfSectionsInCollectionView(UICollectionView* collectionView) { return 1; }
    virtual int64_t collectionViewNumberOfItemsInSection(UICollectionView* collectionView, int64_t section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                                       NSIndexPath indexPath) = 0;
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    // The item's size in the flow layout; empty: the view's itemSize.
    virtual std::optional<CGSize> collectionViewSizeForItemAtIndexPath(UICollectionView* collectionView, NSIndexPath indexPath)
    {
        return std::nullopt;
    }
};

class UICollectionView : public UIScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>(CGRect frame)>;

    explicit UICollectionView(CGRect frame);
    UICollectionView() : UICollectionView(CGRectZero) {}

    // Cells of that class are made for the identifier (a later registration replaces an earlier one).
    template <class Cell>
    void registerClass(const std::string& identifier)
    {
        registerCellFactory(identifier, [](CGRect frame) { return std::make_shared<Cell>(frame); });
    }
    void registerCellFactory(const std::string& identifier, CellFactory factory);
    // A cell of the pool (prepared for reuse) or a new one of the registered class, sized for the item.
    // Raises NSInternalInconsistencyException when no class is registered for the identifier.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                 NSIndexPath indexPath);

    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource);
    std::shared_ptr<UICollectionViewDelegate> collectionDelegate() const { return collectionDelegate_.lock(); }
    // Also the scroll view's delegate.
    void setCollectionDelegate(std::weak_ptr<UICollectionViewDelegate> delegate);

    // The size of items the delegate gives none for (50 x 50), and the space between items (10).
    CGSize itemSize() const { return itemSize_; }
    void setItemSize(CGSize size);
    CGFloat minimumInteritemSpacing() const { return spacing_; }
    void setMinimumInteritemSpacing(CGFloat spacing);

    // Loads every item again from the data source.
    void reloadData();
    int64_t numberOfSections() const;
    int64_t numberOfItemsInSection(int64_t section) const;
    // The cell shown for the item; null when none is loaded.
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(NSIndexPath indexPath) const;
    // The cells shown, in item order.
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells() const;

    // Runs `updates` (deletions among them) and applies them together; `completion` runs once the items
    // are in place (finished false when the view went away or reloaded first).
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion);
    void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);

    void layoutSubviews() override;

private:
    struct Item {
        NSIndexPath indexPath;
        std::shared_ptr<UICollectionViewCell> cell;
    };
    void loadItems();
    void applyDeletions(bool animated, std::function<void(bool finished)> completion);
    CGSize sizeOf(NSIndexPath indexPath);
    void placeItems(bool animated, std::function<void(bool finished)> completion);

    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::weak_ptr<UICollectionViewDelegate> collectionDelegate_;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<UICollectionViewCell>>> reusePool_;
    std::vector<Item> items_;        // the loaded items, in order
    std::vector<int64_t> counts_;    // items per section as last loaded
    bool loaded_ = false;
    int batchDepth_ = 0;
    std::vector<NSIndexPath> pendingDeletions_;
    CGSize itemSize_ = CGSizeMake(50, 50);
    CGFloat spacing_ = 10;
    uint64_t generation_ = 0;
};
