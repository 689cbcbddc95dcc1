#pragma once

#include "Tonaro/Library/LibraryTableModel.h"
#include "Tonaro/Library/LibraryViewModel.h"

#include <QtQml/qqml.h>

namespace tonaro {

// The library screen's C++ types, declared to QML here so that the library that defines them needs no QML.
struct LibraryViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::LibraryViewModel)
    QML_NAMED_ELEMENT(LibraryViewModel)
    QML_UNCREATABLE("El modelo de vista lo crea la aplicación")
};

struct LibraryTableModelForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::LibraryTableModel)
    QML_NAMED_ELEMENT(LibraryTableModel)
    QML_UNCREATABLE("La tabla la crea el modelo de vista")
};

} // namespace tonaro
