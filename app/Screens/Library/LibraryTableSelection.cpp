/*
 * Stores the selection, the anchor and the current row as path strings, and finds their rows again
 * by scanning the model whenever a count, a row or a list of paths is asked for. Plain, Ctrl and
 * Shift clicks, arrow keys and context menus outside the selection all go through click(), which
 * updates the three and then publishes. publish() raises the revision and emits changed(), which
 * the QML bindings listen to.
 */
#include "app/Screens/Library/LibraryTableSelection.h"

#include <QTimer>

#include <algorithm>

namespace tonaro {

LibraryTableSelection::LibraryTableSelection(QObject* parent) : QObject(parent) {}

void LibraryTableSelection::setModel(LibraryTableModel* model) {
    if (model == model_)
        return;
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        // The rows shown change with the model: the count and the current row follow.
        connect(model_, &QAbstractItemModel::modelReset, this, &LibraryTableSelection::publish);
        connect(model_, &QAbstractItemModel::layoutChanged, this, &LibraryTableSelection::publish);
        connect(model_, &QAbstractItemModel::rowsInserted, this, &LibraryTableSelection::publishLater);
    }
    // Keys of the previous model mean nothing in the new one. The publication below also runs for
    // a null model, so count falls to 0 and currentRow to -1.
    selected_.clear();
    anchor_.clear();
    current_.clear();
    emit modelChanged();
    publish();
}

int LibraryTableSelection::count() const {
    if (!model_ || selected_.empty())
        return 0;
    // A selected path that has no row at the moment is left out: three selected with one filtered
    // away gives 2.
    int shown = 0;
    for (int row = 0; row < model_->rowCount(); ++row)
        shown += selected_.count(keyAt(row)) > 0 ? 1 : 0;
    return shown;
}

int LibraryTableSelection::currentRow() const {
    return current_.empty() ? -1 : rowOf(current_);
}

bool LibraryTableSelection::isSelected(int row) const {
    return !selected_.empty() && selected_.count(keyAt(row)) > 0;
}

void LibraryTableSelection::click(int row, int modifiers) {
    const std::string key = keyAt(row);
    if (key.empty())
        return;
    const auto keys = Qt::KeyboardModifiers(modifiers);
    if (keys.testFlag(Qt::ShiftModifier)) {
        // The anchor may be unset or out of the table. The range is then the clicked row alone,
        // which becomes the new anchor.
        const int anchorRow = anchor_.empty() ? -1 : rowOf(anchor_);
        selectRange(anchorRow < 0 ? row : anchorRow, row, keys.testFlag(Qt::ControlModifier));
        if (anchorRow < 0)
            anchor_ = key;
    } else if (keys.testFlag(Qt::ControlModifier)) {
        // erase() returns 0 when the key was not selected, so this toggles with one lookup.
        if (selected_.erase(key) == 0)
            selected_.insert(key);
        anchor_ = key;
    } else {
        selected_ = {key};
        anchor_ = key;
    }
    current_ = key;
    publish();
}

void LibraryTableSelection::moveCurrent(int delta, int modifiers) {
    if (!model_ || model_->rowCount() == 0)
        return;
    const int from = currentRow();
    // With no current row, down starts at the first row and up at the last. In 10 rows, 8 + 5 is
    // clamped to 9.
    const int to = from < 0 ? (delta >= 0 ? 0 : model_->rowCount() - 1)
                            : std::clamp(from + delta, 0, model_->rowCount() - 1);
    // Ctrl is dropped, since click() would toggle the row reached.
    click(to, modifiers & Qt::ShiftModifier);
}

void LibraryTableSelection::selectAll() {
    if (!model_)
        return;
    // Adds to the set, so selected paths without a row stay selected.
    for (int row = 0; row < model_->rowCount(); ++row)
        selected_.insert(keyAt(row));
    publish();
}

void LibraryTableSelection::clear() {
    // current_ is kept, so the arrow keys go on from the same row.
    selected_.clear();
    anchor_.clear();
    publish();
}

QStringList LibraryTableSelection::selectedPaths() const {
    QStringList paths;
    if (!model_ || selected_.empty())
        return paths;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (selected_.count(keyAt(row)) > 0)
            paths.append(displayPath(model_->row(row).id));
    }
    return paths;
}

QStringList LibraryTableSelection::pathsForContextMenu(int row) {
    if (row < 0 || isSelected(row))
        return selectedPaths();
    if (keyAt(row).empty())
        return {};
    click(row, Qt::NoModifier);
    return {displayPath(model_->row(row).id)};
}

std::string LibraryTableSelection::keyAt(int row) const {
    if (!model_ || row < 0 || row >= model_->rowCount())
        return {};
    return model_->row(row).id.native();
}

int LibraryTableSelection::rowOf(const std::string& key) const {
    if (!model_)
        return -1;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->row(row).id.native() == key)
            return row;
    }
    return -1;
}

void LibraryTableSelection::selectRange(int from, int to, bool keep) {
    if (!keep)
        selected_.clear();
    for (int row = std::min(from, to); row <= std::max(from, to); ++row)
        selected_.insert(keyAt(row));
}

void LibraryTableSelection::publish() {
    // An immediate publication also covers a waiting one, whose timer then does nothing.
    publicationPending_ = false;
    ++revision_;
    emit changed();
}

void LibraryTableSelection::publishLater() {
    if (publicationPending_ || (selected_.empty() && current_.empty()))
        return;
    publicationPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (publicationPending_)
            publish();
    });
}

} // namespace tonaro
