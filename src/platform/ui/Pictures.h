#pragma once
// Button pictures drawn with QPainter at any size: no image files.

#include <QIcon>

namespace ui {

enum class Picture {
    None,
    New,      // sheet with a star
    Edit,     // pencil over a sheet
    Delete,   // red cross
    Find,     // magnifier
    Filter,   // funnel
    Print,    // printer
    Exit,     // door with an arrow
    Save,     // diskette
    Ok,       // green tick
    Cancel,   // red circle with a bar
    Pages,    // two sheets
    Zoom,     // magnifier with a plus
    Generate, // gear
    Add,      // green plus
    Remove,   // red minus
    First, Prior, Next, Last,  // navigator arrows
};

// A clear, colourful picture; the disabled mode is drawn grey.
QIcon picture(Picture p);

}  // namespace ui
