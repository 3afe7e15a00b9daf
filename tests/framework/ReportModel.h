#pragma once
// Reading a laid-out report back: the texts of a page, by the element that
// produced them.

#include "platform/report/PageModel.h"

#include <QStringList>

#include <vector>

namespace fwtest {

inline std::vector<rpt::TextItem> texts(const rpt::Page& page, const QString& source = {}) {
    std::vector<rpt::TextItem> out;
    for (const rpt::Primitive& p : page.items)
        if (const auto* t = std::get_if<rpt::TextItem>(&p))
            if (source.isEmpty() || t->source == source)
                out.push_back(*t);
    return out;
}

inline QStringList textsOf(const rpt::Page& page, const QString& source = {}) {
    QStringList out;
    for (const rpt::TextItem& t : texts(page, source))
        out << t.text;
    return out;
}

inline int images(const rpt::Page& page) {
    int n = 0;
    for (const rpt::Primitive& p : page.items)
        n += std::holds_alternative<rpt::ImageItem>(p) && !std::get<rpt::ImageItem>(p).image.isNull();
    return n;
}

}  // namespace fwtest
