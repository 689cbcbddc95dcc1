/*
 * Shows a list owned by someone else as a filtered, searched and sorted table by keeping a vector
 * of source positions. A new filter or query rebuilds that vector inside a model reset, a new
 * order only rearranges it as a layout change, and appended rows are inserted one at a time. While
 * a source reset is open these updates are held back, and closing it rebuilds the vector from the
 * filter, query and order then in force.
 */
#include "Tonaro/Library/LibraryTableModel.h"

#include "Tonaro/Presentation/ValueFormatting.h"

#include <QCoreApplication>

#include <algorithm>

namespace tonaro {

namespace {

// Blanks and tabs only: a line break typed into the search stays part of it.
QString trimmedBlanks(const QString& text) {
    // Separator_Space covers the no-break space too; line breaks are control characters and so do
    // not count as blank.
    auto isBlank = [](QChar character) {
        return character == u'\t' || character.category() == QChar::Separator_Space;
    };
    // Each end stops at its first non-blank: a tab, "abba", a space and a line break keep all but
    // the tab. Text of blanks alone leaves begin equal to end, which gives an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// "—" for a value below 1, else the plain decimal integer.
QString countOrDash(int64_t value) {
    return value < 1 ? QStringLiteral("—") : QString::number(value);
}

} // namespace

// keptRows() runs during initialisation and reads the source, collator, filter, search and order,
// so `visible_` must stay declared after them. `resetting_` comes later still, so keptRows() must
// not read it.
LibraryTableModel::LibraryTableModel(const std::vector<LibraryRow>& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source), visible_(keptRows()) {}

int LibraryTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int LibraryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnTotal;
}

QVariant LibraryTableModel::data(const QModelIndex& index, int role) const {
    // row() indexes both vectors unchecked, so an index that is out of range, foreign or below a
    // cell has to be turned away here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LibraryRow& shown = row(index.row());
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case verdictColumn:
            return shown.verdictTitle;
        case fileNameColumn:
            return shown.fileName;
        case folderColumn:
            return shown.folder;
        case codecColumn:
            return shown.codec;
        case bitrateColumn:
            return countOrDash(shown.bitrateKbps);
        case sampleRateColumn:
            return countOrDash(shown.sampleRate);
        case cutoffColumn:
            return shown.cutoffHertz > 0 ? ValueFormatting::frequencyLabel(shown.cutoffHertz, true)
                                         : QStringLiteral("—");
        }
        return {};
    // Raw values, so a bitrate of 0 stays the number 0 here though it displays as a dash. sort()
    // does not read this role; it compares the rows by their descriptors.
    case SortValueRole:
        switch (column) {
        case verdictColumn:
            return shown.categoryOrder();
        case fileNameColumn:
            return shown.fileName;
        case folderColumn:
            return shown.folder;
        case codecColumn:
            return shown.codec;
        case bitrateColumn:
            return qint64(shown.bitrateKbps);
        case sampleRateColumn:
            return qint64(shown.sampleRate);
        case cutoffColumn:
            return shown.cutoffHertz;
        }
        return {};
    case Qt::ToolTipRole:
        if (column == verdictColumn)
            return shown.verdictTitle;
        if (column == fileNameColumn)
            return displayPath(shown.id);
        return {};
    case ToneRole:
        return static_cast<int>(shown.tone);
    case PathRole:
        return displayPath(shown.id);
    case CellStyleRole:
        return cellStyle(column);
    default:
        return {};
    }
}

QVariant LibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections out of range get the base class's answer, which also keeps the
    // cast to Column below valid.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (static_cast<Column>(section)) {
    case verdictColumn:
        return QCoreApplication::translate("LibraryTableModel", "Veredicto");
    case fileNameColumn:
        return QCoreApplication::translate("LibraryTableModel", "Archivo");
    case folderColumn:
        return QCoreApplication::translate("LibraryTableModel", "Carpeta");
    case codecColumn:
        return QCoreApplication::translate("LibraryTableModel", "Códec");
    case bitrateColumn:
        return QCoreApplication::translate("LibraryTableModel", "kbps");
    case sampleRateColumn:
        return QCoreApplication::translate("LibraryTableModel", "Muestreo");
    case cutoffColumn:
        return QCoreApplication::translate("LibraryTableModel", "Corte");
    }
    return {};
}

QHash<int, QByteArray> LibraryTableModel::roleNames() const {
    // Replaces the base class's names, so a QML delegate reaches exactly these roles by name.
    return {{Qt::DisplayRole, "display"}, {Qt::ToolTipRole, "toolTip"}, {SortValueRole, "sortValue"},
            {ToneRole, "tone"},           {PathRole, "path"},           {CellStyleRole, "cellStyle"}};
}

QString LibraryTableModel::cellStyle(Column column) {
    switch (column) {
    case verdictColumn:
        return QStringLiteral("verdict");
    case folderColumn:
        return QStringLiteral("secondary");
    case bitrateColumn:
    case sampleRateColumn:
    case cutoffColumn:
        return QStringLiteral("numeric");
    default:
        return QStringLiteral("plain");
    }
}

QString LibraryTableModel::columnStyle(int column) const {
    // The number may come from QML, so it is checked before it becomes a Column; an unknown one
    // gets an empty style.
    return column >= 0 && column < columnTotal ? cellStyle(static_cast<Column>(column)) : QString();
}

// Used in both directions: sort() turns a column into its key, and sortColumn() tries each column
// until the key matches. Two columns sharing a key would make the second unreachable there.
LibrarySortDescriptor::Field LibraryTableModel::sortField(Column column) {
    using Field = LibrarySortDescriptor::Field;
    switch (column) {
    case verdictColumn:
        return Field::categoryOrder;
    case fileNameColumn:
        return Field::fileName;
    case folderColumn:
        return Field::folder;
    case codecColumn:
        return Field::codec;
    case bitrateColumn:
        return Field::bitrateKbps;
    case sampleRateColumn:
        return Field::sampleRate;
    case cutoffColumn:
        return Field::cutoffHertz;
    }
    return Field::categoryOrder;
}

void LibraryTableModel::sort(int column, Qt::SortOrder order) {
    // Qt uses -1 for "no sort column"; such a call leaves the present order alone.
    if (column < 0 || column >= columnTotal)
        return;
    const LibrarySortDescriptor first{sortField(static_cast<Column>(column)), order == Qt::AscendingOrder};
    LibrarySortOrder sorted{first};
    // The old entry for the same field is dropped so that each key appears once. From codec, file
    // name, a descending sort by bitrate gives bitrate, codec, file name; one by file name then
    // gives file name, bitrate, codec.
    for (const LibrarySortDescriptor& descriptor : sortOrder_) {
        if (descriptor.field != first.field)
            sorted.push_back(descriptor);
    }
    setSortOrder(std::move(sorted));
}

void LibraryTableModel::sortByHeader(int column) {
    // Only a leading column that is now ascending turns descending; a second click on it brings
    // ascending back.
    const bool flips = column == sortColumn();
    sort(column, flips && sortAscending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int LibraryTableModel::sortColumn() const {
    if (sortOrder_.empty())
        return -1;
    for (int column = 0; column < columnTotal; ++column) {
        if (sortField(static_cast<Column>(column)) == sortOrder_.front().field)
            return column;
    }
    return -1;
}

std::vector<LibraryRow> LibraryTableModel::visibleRows() const {
    std::vector<LibraryRow> rows;
    rows.reserve(visible_.size());
    for (size_t index : visible_)
        rows.push_back(source_[index]);
    return rows;
}

void LibraryTableModel::setFilter(const LibraryFilter& filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    // Listeners are told before the rows change: they read the new filter but still find the old
    // rows until refilter() has run.
    emit filterChanged();
    refilter();
}

void LibraryTableModel::setSearchText(const QString& text) {
    if (text == searchText_)
        return;
    searchText_ = text;
    emit searchTextChanged();
    // Blanks typed around the same words change nothing shown.
    QString query = trimmedBlanks(text);
    // The typed text has already been stored and announced, so a text field bound to it keeps its
    // blanks, while adding a space after "abba" costs no rebuild.
    if (query == query_)
        return;
    query_ = std::move(query);
    // An empty query leaves `search_` absent, which passes() takes as a match for every row.
    search_.reset();
    if (!query_.isEmpty())
        search_.emplace(collator_.search(query_));
    refilter();
}

void LibraryTableModel::setSortOrder(LibrarySortOrder order) {
    if (order == sortOrder_)
        return;
    sortOrder_ = std::move(order);
    // Sent with the new order stored, so sortColumn() and sortAscending() already answer for it,
    // but before the rows move.
    emit sortOrderChanged();
    resort();
}

void LibraryTableModel::sourceRowsAppended(size_t first) {
    // Nothing is lost by returning: endSourceReset() goes through the whole source, these rows
    // included.
    if (resetting_)
        return;
    auto goesBefore = [&](size_t a, size_t b) {
        const int comparison = compareLibraryRows(source_[a], source_[b], sortOrder_, collator_);
        // Equal rows fall back to their source position, so no two different rows compare as equal
        // and each has one place. With 0, 2, 1 shown, a new row 3 that ties with row 2 gives 0, 2,
        // 3, 1.
        return comparison != 0 ? comparison < 0 : a < b;
    };
    for (size_t index = first; index < source_.size(); ++index) {
        if (!passes(source_[index]))
            continue;
        // After every row that sorts with it, as the arrival order breaks ties.
        const auto place = std::upper_bound(visible_.begin(), visible_.end(), index, goesBefore);
        // Worked out before the insertion, which may invalidate the iterator. Views need the row
        // number announced before the vector changes, and one insertion at a time keeps every
        // announced number true.
        const int position = static_cast<int>(place - visible_.begin());
        beginInsertRows({}, position, position);
        visible_.insert(place, index);
        endInsertRows();
    }
}

void LibraryTableModel::beginSourceReset() {
    if (resetting_)
        return;
    resetting_ = true;
    beginResetModel();
    // With no rows left, rowCount() is 0 and data() refuses every index, so nothing reads the
    // source through old positions while the caller replaces it.
    visible_.clear();
}

void LibraryTableModel::endSourceReset() {
    if (!resetting_)
        return;
    // The new rows must stand before endResetModel() makes views read again. The flag is cleared
    // first as well, so a listener that changes the filter in response gets its rebuild.
    visible_ = keptRows();
    resetting_ = false;
    endResetModel();
}

bool LibraryTableModel::passes(const LibraryRow& row) const {
    if (!filter_.passes(row))
        return false;
    // The filter and the search must both accept a row, but the search needs a hit in only one of
    // the two texts.
    return !search_ || search_->foundIn(row.fileName) || search_->foundIn(row.folder);
}

std::vector<size_t> LibraryTableModel::keptRows() const {
    std::vector<size_t> kept;
    for (size_t index = 0; index < source_.size(); ++index) {
        if (passes(source_[index]))
            kept.push_back(index);
    }
    // Positions are gathered in source order and sorted afterwards; the source itself is never
    // rearranged.
    sortLibraryRowIndexes(kept, source_, sortOrder_, collator_);
    return kept;
}

void LibraryTableModel::refilter() {
    if (resetting_)
        return;
    beginResetModel();
    visible_ = keptRows();
    endResetModel();
}

// The same rows in a new order: a layout change that keeps selections and other persistent indexes on their
// rows.
void LibraryTableModel::resort() {
    if (resetting_)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal above, since listeners may create persistent indexes in answer to it,
    // for instance to hold a selection.
    const QModelIndexList before = persistentIndexList();
    std::vector<size_t> sourceOfPersistent;
    sourceOfPersistent.reserve(static_cast<size_t>(before.size()));
    // Rows are noted by source position while `visible_` still has the old order; after sorting,
    // the old row numbers would point at other rows.
    for (const QModelIndex& index : before)
        sourceOfPersistent.push_back(visible_[static_cast<size_t>(index.row())]);

    sortLibraryRowIndexes(visible_, source_, sortOrder_, collator_);

    if (!before.isEmpty()) {
        // The inverse of `visible_`: if that is 4, 1, 3, entry 4 holds 0, entry 1 holds 1 and
        // entry 3 holds 2. Hidden rows keep -1, which is not looked up because the same rows stay
        // shown.
        std::vector<int> rowOfSource(source_.size(), -1);
        for (size_t row = 0; row < visible_.size(); ++row)
            rowOfSource[visible_[row]] = static_cast<int>(row);
        QModelIndexList after;
        after.reserve(before.size());
        // Both lists must match entry by entry, as Qt replaces each old index with the new one at
        // the same place; only the row changes, never the column.
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(rowOfSource[sourceOfPersistent[static_cast<size_t>(i)]], before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace tonaro
