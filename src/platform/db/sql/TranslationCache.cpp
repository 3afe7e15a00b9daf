/*
 * Finds a statement's translation by its text, and runs the translator outside the lock: slow work
 * blocks nobody, though two threads may translate the same text, the later insert replacing the
 * earlier.
 */
#include "platform/db/sql/Translation.h"

namespace db::sql {

std::shared_ptr<const Translation> TranslationCache::get(const QString& oracleSql)
{
    {
        QMutexLocker lock(&mutex_);
        if (version_ != Catalog::instance().version()) {
            cache_.clear();
            version_ = Catalog::instance().version();
        }
        auto it = cache_.constFind(oracleSql);
        if (it != cache_.constEnd())
            return it.value();
    }
    auto tr = translate_(oracleSql);
    QMutexLocker lock(&mutex_);
    if (cache_.size() > 4000)
        cache_.clear();
    cache_.insert(oracleSql, tr);
    return tr;
}

}  // namespace db::sql
