#pragma once
// Pictures of the layouts, drawn in code: the copy designations beside block I
// of the bulletin and the state emblem of the ICMS statement.

#include <QImage>
#include <QString>

namespace boletim::print {

// "vias": two vertical lines naming where each copy goes; "brasao": the
// emblem of the state government. A null image for any other name.
QImage imagemLayout(const QString& nome);

}  // namespace boletim::print
