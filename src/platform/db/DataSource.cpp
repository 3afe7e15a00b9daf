// DataLink and DataSource: how controls and pipelines follow a dataset.

#include "platform/db/DatasetValues.h"

#include <algorithm>

namespace db {

using namespace detail;

// ===========================================================================
// DataLink / DataSource

DataLink::~DataLink()
{
    // Leaving the source's list keeps later notifications from reaching a destroyed link.
    if (source_)
        source_->removeLink(this);
}

void DataLink::setDataSource(DataSource* ds)
{
    if (source_ == ds)
        return;
    if (source_)
        source_->removeLink(this);
    // addLink sets source_; for a null ds it was already cleared by removeLink.
    if (ds)
        ds->addLink(this);
}

DataSource::~DataSource()
{
    // The links are released without a notification. Clearing source_ keeps their destructors from
    // calling back into this object.
    for (DataLink* l : links_)
        l->source_ = nullptr;
    links_.clear();
    if (dataset_)
        dataset_->removeDataSource(this);
}

void DataSource::setDataSet(Dataset* ds)
{
    if (dataset_ == ds)
        return;
    if (dataset_)
        dataset_->removeDataSource(this);
    dataset_ = nullptr;
    if (ds)
        ds->addDataSource(this);  // sets dataset_
    // A null dataset is reported as inactive, so the links stop showing the old one.
    notifyActive(dataset_ && dataset_->active());
    notifyDataSetChanged();
}

void DataSource::addLink(DataLink* l)
{
    // Adding a link twice is ignored and sends it no second round of notifications.
    if (!l || std::find(links_.begin(), links_.end(), l) != links_.end())
        return;
    // A link follows one source at a time, so it leaves the old one first.
    if (l->source_ && l->source_ != this)
        l->source_->removeLink(l);
    links_.push_back(l);
    l->source_ = this;
    // Brings the new link up to date at once, the active state before the contents.
    l->activeChanged(dataset_ && dataset_->active());
    l->dataSetChanged();
}

void DataSource::removeLink(DataLink* l)
{
    auto it = std::find(links_.begin(), links_.end(), l);
    if (it != links_.end()) {
        links_.erase(it);
        // Cleared only when the link was in this list; a call on the wrong source changes nothing.
        l->source_ = nullptr;
    }
}

// Links may detach themselves while being told; iterate over a copy.
#define BA_FOR_LINKS(call)                                                 \
    do {                                                                   \
        const std::vector<DataLink*> copy = links_;                        \
        for (DataLink* l : copy)                                           \
            if (std::find(links_.begin(), links_.end(), l) != links_.end()) \
                l->call;                                                   \
    } while (0)

// A callback may also detach or destroy another link of the copy, so each pointer is looked up in
// links_ again before it is used.
void DataSource::notifyActive(bool active) { BA_FOR_LINKS(activeChanged(active)); }
void DataSource::notifyDataSetChanged() { BA_FOR_LINKS(dataSetChanged()); }
void DataSource::notifyScrolled() { BA_FOR_LINKS(scrolled()); }
void DataSource::notifyState(DataState s) { BA_FOR_LINKS(stateChanged(s)); }
void DataSource::notifyField(Field* f) { BA_FOR_LINKS(fieldChanged(f)); }
void DataSource::notifyUpdateData() { BA_FOR_LINKS(updateData()); }

#undef BA_FOR_LINKS

}  // namespace db
