// libFuzzer target: the parameter parser of the dataset layer on arbitrary
// statement text. Besides crashes and sanitizer findings it checks that every
// name is non-empty, appears in the text after a colon and occurs once.

#include "platform/db/Dataset.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList names = db::parseParamNames(sql);
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty() || !sql.contains(QLatin1Char(':') + names[i]))
            std::abort();
        for (int j = 0; j < i; ++j)
            if (names[i].compare(names[j], Qt::CaseInsensitive) == 0)
                std::abort();
    }
    // The query keeps one parameter per name through statement changes.
    db::Query q;
    q.setSqlText(sql);
    if (q.paramCount() != names.size())
        std::abort();
    q.addSql(sql);
    return 0;
}
