#pragma once

#include "Tonaro/Library/LibraryTableModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <unordered_set>

namespace tonaro {

// The results table's selection: a set of file paths (the rows' identities), so it survives sorting,
// filtering and arriving rows. A plain click selects one row, Ctrl toggles one, Shift selects the range from
// the anchor (the last row clicked without Shift); the arrow keys move the current row the same way. Only
// rows the table shows count as selected for the menu and the primary action, in the order they are shown.
class LibraryTableSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tonaro::LibraryTableModel* model READ model WRITE setModel NOTIFY modelChanged)
    // Rises with every change, so that bindings asking isSelected() are evaluated again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The row the keyboard moves from, -1 when it is not shown.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY changed)

  public:
    explicit LibraryTableSelection(QObject* parent = nullptr);

    LibraryTableModel* model() const { return model_; }
    void setModel(LibraryTableModel* model);
    int revision() const { return revision_; }
    int count() const;
    int currentRow() const;

    Q_INVOKABLE bool isSelected(int row) const;
    // A click on `row` with these keyboard modifiers (Qt::KeyboardModifiers as an integer).
    Q_INVOKABLE void click(int row, int modifiers);
    // The arrow keys: moves the current row by `delta`; with Shift the selection stretches from the anchor.
    Q_INVOKABLE void moveCurrent(int delta, int modifiers);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();
    // The selected paths among the rows shown, in the shown order.
    Q_INVOKABLE QStringList selectedPaths() const;
    // What a context menu opened on `row` applies to: the selection when the row is part of it (or when no
    // row was hit, -1), else that row alone, which then becomes the selection.
    Q_INVOKABLE QStringList pathsForContextMenu(int row);

  signals:
    void modelChanged();
    void changed();

  private:
    // The row's identity as the file system spells it (empty outside the table): no conversion per lookup.
    std::string keyAt(int row) const;
    int rowOf(const std::string& key) const;
    void selectRange(int from, int to, bool keep);
    void publish();
    // Rows arrive one insertion at a time: one publication per burst, and none while nothing is selected.
    void publishLater();

    QPointer<LibraryTableModel> model_;
    std::unordered_set<std::string> selected_;
    std::string anchor_;
    std::string current_;
    int revision_ = 0;
    bool publicationPending_ = false;
};

} // namespace tonaro
