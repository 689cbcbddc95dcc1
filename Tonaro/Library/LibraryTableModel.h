#pragma once

#include "Tonaro/Library/LibraryFilter.h"
#include "Tonaro/Presentation/LibraryRow.h"
#include "Tonaro/Presentation/LibrarySortOrder.h"
#include "Tonaro/Presentation/TextCollator.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace tonaro {

// The library's results table: the rows of a source list that pass the filter and the search, in the sort
// order, one column per shown field. Holds positions into the source, never copies of rows: rows that arrive
// are inserted where the order puts them, and only a change of filter, search or order looks at every row.
// The source belongs to the caller, must outlive the model, and may only grow at its end between
// sourceRowsAppended() calls or change as a whole between beginSourceReset() and endSourceReset().
class LibraryTableModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortOrderChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortOrderChanged)

  public:
    enum Column {
        verdictColumn,
        fileNameColumn,
        folderColumn,
        codecColumn,
        bitrateColumn,
        sampleRateColumn,
        cutoffColumn
    };
    Q_ENUM(Column)
    static constexpr int columnTotal = cutoffColumn + 1;

    enum Role {
        // The value the column sorts by: an integer, a double or the text.
        SortValueRole = Qt::UserRole + 1,
        // The row's tone as a VerdictTone value (an int, as QML reads enums).
        ToneRole,
        // The row's file path, its identity for selection, opening and the context menu.
        PathRole,
        // How the screen draws the cell: "verdict" (tone colour and symbol), "secondary", "numeric"
        // (monospaced digits, right-aligned) or "plain".
        CellStyleRole,
    };

    explicit LibraryTableModel(const std::vector<LibraryRow>& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // What a click on a column header does: that column's key first in the given direction, the keys before
    // it kept after it to break ties.
    Q_INVOKABLE void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // A click on a column header: the column that decides the order flips its direction, any other column
    // comes first in ascending order.
    Q_INVOKABLE void sortByHeader(int column);

    // The shown row at `row`, and its position in the source.
    const LibraryRow& row(int row) const { return source_[visible_[static_cast<size_t>(row)]]; }
    size_t sourceIndex(int row) const { return visible_[static_cast<size_t>(row)]; }
    // The shown rows, copied in their order (for the report).
    std::vector<LibraryRow> visibleRows() const;

    const LibraryFilter& filter() const { return filter_; }
    const QString& searchText() const { return searchText_; }
    const LibrarySortOrder& sortOrder() const { return sortOrder_; }
    // The column whose key decides the order, -1 when that key has no column.
    int sortColumn() const;
    bool sortAscending() const { return sortOrder_.empty() || sortOrder_.front().ascending; }

    void setFilter(const LibraryFilter& filter);
    // Trimmed of blanks and tabs (not line breaks); finds file names and folders ignoring case and
    // diacritics.
    void setSearchText(const QString& text);
    void setSortOrder(LibrarySortOrder order);

    // The source grew by the rows from `first` on: those that pass are inserted in their sorted places.
    void sourceRowsAppended(size_t first);
    // Around a change of the whole source (a new run). A filter set in between takes effect at the end.
    void beginSourceReset();
    void endSourceReset();

    static LibrarySortDescriptor::Field sortField(Column column);
    static QString cellStyle(Column column);
    // The CellStyleRole of a column's cells, for its header.
    Q_INVOKABLE QString columnStyle(int column) const;

  signals:
    void filterChanged();
    void searchTextChanged();
    void sortOrderChanged();

  private:
    bool passes(const LibraryRow& row) const;
    std::vector<size_t> keptRows() const;
    void refilter();
    void resort();

    const std::vector<LibraryRow>& source_;
    TextCollator collator_;
    LibraryFilter filter_;
    QString searchText_;
    QString query_;                              // searchText_ trimmed
    std::optional<TextCollator::Search> search_; // compiled query_, absent when it is empty
    LibrarySortOrder sortOrder_ = defaultLibrarySortOrder();
    std::vector<size_t> visible_; // positions in source_, in display order
    bool resetting_ = false;
};

} // namespace tonaro
