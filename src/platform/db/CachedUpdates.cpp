// Cached updates of a dataset: the record of pending changes, writing them
// through the update object, committing and cancelling them.

#include "platform/db/DatasetValues.h"

#include <algorithm>

namespace db {

using namespace detail;

// --- cached updates ----------------------------------------------------------

void Dataset::setCachedUpdates(bool on)
{
    if (on == cachedUpdates_)
        return;
    if (!on && updatesPending())
        throw Error(msg::text(msg::Id::DatasetPendingUpdates, {displayName()}));
    cachedUpdates_ = on;
}

void Dataset::applyUpdates()
{
    checkActive();
    updateRecord();
    if (state_ == DataState::Edit || state_ == DataState::Insert)
        post();
    if (pending_.empty()) {
        applied_ = 0;
        return;
    }
    if (!updateObject_) {
        if (database())
            throw Error(msg::text(msg::Id::DatasetNoUpdateObject, {displayName()}));
        applied_ = pending_.size();  // in-memory table: nothing to send
        return;
    }
    // All the changes or none: outside a transaction of the caller's, the
    // write runs in one of its own, committed when every change went through
    // and rolled back whole on a failure. Nothing is marked before that: a
    // failure leaves the cache exactly as it was, to be corrected and sent
    // again without any change reaching the database twice.
    Database* db = Database::find(updateObject_->databaseName);
    const bool own = db && !db->inTransaction();
    if (own)
        db->startTransaction();
    try {
        for (int rowIndex : pending_) {
            const Row& r = *changedRow(rowIndex);
            updateObject_->execute(*this, r.status, r.values, oldValuesOf(r));
        }
        if (own)
            db->commit();
    } catch (...) {
        if (own) {
            try {
                db->rollback();
            } catch (...) {
                // the write's own error is the one to report
            }
        }
        throw;
    }
    applied_ = pending_.size();
}

void Dataset::commitUpdates()
{
    if (applied_ == 0)
        return;
    bool removedRows = false;
    for (size_t i = 0; i < applied_; ++i) {
        const int rowIndex = pending_[i];
        Row& r = *changedRow(rowIndex);
        if (r.status == UpdateStatus::Deleted) {
            dead_[size_t(rowIndex)] = 1;
            r.values.clear();
            all_.erase(std::remove(all_.begin(), all_.end(), rowIndex), all_.end());
            removedRows = true;
        }
        r.status = UpdateStatus::Unmodified;
        r.original.clear();
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(applied_));
    applied_ = 0;
    if (removedRows) {
        // Keep the current row across the rebuild.
        const int current = cur_ >= 0 && cur_ < int(order_.size()) ? order_[size_t(cur_)] : -1;
        rebuildOrder();
        if (current >= 0)
            cur_ = int(std::find(order_.begin(), order_.end(), current) - order_.begin());
    }
}

void Dataset::cancelUpdates()
{
    if (!active())
        return;
    cancel();
    if (pending_.empty())
        return;
    const int current = cur_ >= 0 && cur_ < int(order_.size()) ? order_[size_t(cur_)] : -1;
    const std::vector<int> pending = pending_;
    for (int rowIndex : pending) {
        Row& r = *changedRow(rowIndex);
        if (r.status == UpdateStatus::Inserted) {
            dropRow(rowIndex);
            continue;
        }
        if (!r.original.empty())
            r.values = std::move(r.original);
        r.original.clear();
        r.status = UpdateStatus::Unmodified;
    }
    pending_.clear();
    applied_ = 0;
    rebuildOrder();
    auto it = std::find(order_.begin(), order_.end(), current);
    cur_ = it != order_.end() ? int(it - order_.begin()) : (order_.empty() ? -1 : 0);
    bof_ = order_.empty() || cur_ == 0;
    eof_ = order_.empty();
    notifyDataSetChanged();
}

bool Dataset::updatesPending() const
{
    return !pending_.empty();
}

UpdateStatus Dataset::updateStatus() const
{
    const int ri = currentIndex();
    if (ri < 0)
        return UpdateStatus::Unmodified;
    if (state_ == DataState::Insert)
        return UpdateStatus::Inserted;
    return statusOf(ri);
}


}  // namespace db
