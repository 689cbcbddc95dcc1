#pragma once

#include "Tonaro/Library/LibraryFilter.h"
#include "Tonaro/Library/LibraryTableModel.h"
#include "Tonaro/Presentation/CSVReport.h"
#include "Tonaro/Presentation/LibraryRow.h"
#include "Tonaro/Presentation/LibrarySortOrder.h"
#include "Tonaro/Presentation/Notice.h"
#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "Tonaro/Services/FilePicking.h"
#include "Tonaro/Services/MainThreadEventDelivery.h"
#include "TonaroDomain/LibraryAnalyzing.h"
#include "TonaroDomain/Logger.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tonaro {

// The state behind the library window: runs a batch analysis, turns each finished file into a row, keeps the
// counters, stops a run on request and exports the visible rows as the CSV report. Filter, search and sort
// order live in its table model, which the setters here reach. Lives on the main thread; engine events are
// posted there and drained without ever blocking.
class LibraryViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // QML reads these instead of the enumeration, whose lower-case values it cannot name.
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY phaseChanged)
    Q_PROPERTY(bool hasStarted READ hasStarted NOTIFY phaseChanged)
    Q_PROPERTY(QString title READ title NOTIFY rootsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(bool canExport READ canExport NOTIFY rowsChanged)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY progressChanged)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY rowsChanged)
    Q_PROPERTY(int suspiciousCount READ suspiciousCount NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList categoryCounts READ categoryCountList NOTIFY rowsChanged)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticeChanged)
    Q_PROPERTY(QString notice READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(qint64 noticeSerial READ noticeSerial NOTIFY noticeChanged)
    Q_PROPERTY(QString filter READ filterKey WRITE setFilterKey NOTIFY filterChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int visibleRowCount READ visibleRowCount NOTIFY visibleRowsChanged)
    Q_PROPERTY(LibraryTableModel* table READ table CONSTANT)

  public:
    enum class Phase { idle, scanning, finished };
    Q_ENUM(Phase)

    using Category = QualityVerdictPresenter::Category;

    using Filter = LibraryFilter;

    using SortDescriptor = LibrarySortDescriptor;
    using SortOrder = LibrarySortOrder;
    static SortOrder defaultSortOrder() { return defaultLibrarySortOrder(); }
    static void sortRows(std::vector<LibraryRow>& rows, const SortOrder& order,
                         const TextCollator& collator) {
        sortLibraryRows(rows, order, collator);
    }

    // Rows reach `rows` in blocks of this many.
    static constexpr size_t rowBlockSize = 24;

    // `noticeLifetime` is how long a notice stays; tests shorten it instead of waiting the real 4 s.
    LibraryViewModel(std::shared_ptr<LibraryAnalyzing> analyzer, std::shared_ptr<FilePicking> filePicker,
                     QObject* parent = nullptr, std::shared_ptr<LogSink> logSink = LogSink::standard(),
                     Notice::Lifetime noticeLifetime = Notice::libraryLifetime);
    ~LibraryViewModel() override;

    Phase phase() const { return phase_; }
    bool isScanning() const { return phase_ == Phase::scanning; }
    // False until the first run starts; the screen shows its empty state until then.
    bool hasStarted() const { return phase_ != Phase::idle; }
    // The header's title: the one root's last component, "N ubicaciones" for several, "Biblioteca" for none.
    QString title() const;
    // The header's counters: "120 de 348 analizados · 17 sospechosos · 2 con error" while scanning, "350
    // archivos · …" otherwise; the error part only once a row failed.
    QString subtitle() const;
    // "Exportar CSV" needs at least one row.
    bool canExport() const { return !rows_.empty(); }
    const std::vector<std::filesystem::path>& roots() const { return roots_; }
    // Every row received so far, in arrival order.
    const std::vector<LibraryRow>& rows() const { return rows_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    qint64 totalCount() const { return totalCount_; }
    // Disappears by itself after its lifetime (Notice::libraryLifetime unless the constructor was told).
    const std::optional<QString>& notice() const { return notice_.text(); }
    bool hasNotice() const { return notice_.isShown(); }
    QString noticeText() const { return notice_.text().value_or(QString()); }
    qint64 noticeSerial() const { return static_cast<qint64>(notice_.serial()); }
    const Filter& filter() const { return table_.filter(); }
    QString filterKey() const { return table_.filter().key(); }
    const QString& searchText() const { return table_.searchText(); }
    const SortOrder& sortOrder() const { return table_.sortOrder(); }
    // The visible rows as the table shows them; filter, search and order live there.
    LibraryTableModel* table() { return &table_; }
    const LibraryTableModel& tableModel() const { return table_; }

    // Rows received over files discovered; 0 until something was discovered.
    double progress() const;
    // The progress as the ring reads it out: "42 %".
    QString progressLabel() const;
    int failedCount() const { return failedCount_; }
    int suspiciousCount() const { return suspiciousCount_; }
    // Every category that at least one row has, with its count, in category order.
    std::vector<std::pair<Category, int>> categoryCounts() const;
    // The same as a list of {category, title, tone, count} maps for the screens.
    QVariantList categoryCountList() const;
    // The rows that pass the filter and the search, sorted by the sort order; a copy, for the report.
    std::vector<LibraryRow> visibleRows() const { return table_.visibleRows(); }
    int visibleRowCount() const { return table_.rowCount(); }

    void setFilter(const Filter& filter);
    void setFilterKey(const QString& key);
    void setSearchText(const QString& text);
    void setSortOrder(SortOrder order);

    // Starts a run over files and folders, superseding any run in progress; an empty list does nothing.
    void analyze(const std::vector<std::filesystem::path>& locations);
    Q_INVOKABLE void analyzeUrls(const QList<QUrl>& locations);
    // Shows the folder-or-files open panel and analyses what was chosen; a cancelled panel changes nothing.
    Q_INVOKABLE void presentFolderPanel();
    // Stops the running run; the rows received so far stay and the notice tells how many and how long.
    Q_INVOKABLE void cancel();
    // Asks the file picker where to save and writes the CSV report of the visible rows there.
    Q_INVOKABLE void exportReport();
    // The part of exportReport() after the save panel: refusal rule, atomic write, notice.
    CSVReport::Outcome saveReport(const std::filesystem::path& destination);
    Q_INVOKABLE void dismissNotice();

  signals:
    void phaseChanged();
    void rootsChanged();
    // After any change of the phase, the rows or the total.
    void subtitleChanged();
    void rowsChanged();
    void totalCountChanged();
    void progressChanged();
    void noticeChanged();
    void filterChanged();
    void searchTextChanged();
    void sortOrderChanged();
    void visibleRowsChanged();

  private:
    void drain(int64_t generation);
    void appendRows(std::vector<LibraryRow> block);
    void finishScan();
    void setPhase(Phase phase);

    std::shared_ptr<LibraryAnalyzing> analyzer_;
    std::shared_ptr<FilePicking> filePicker_;
    Logger logger_;

    Phase phase_ = Phase::idle;
    std::vector<std::filesystem::path> roots_;
    std::vector<LibraryRow> rows_;
    LibraryTableModel table_{rows_, this}; // over rows_, so declared after it
    qint64 totalCount_ = 0;
    // Counters kept as rows arrive, so the header and the filter bar never walk every row.
    int failedCount_ = 0;
    int suspiciousCount_ = 0;
    std::array<int, QualityVerdictPresenter::allCategories.size()> categoryRowCounts_{};
    Notice notice_;
    QElapsedTimer scanStart_;

    std::vector<LibraryRow> pending_; // rows drained but not yet published as a block
    MainThreadEventDelivery<BatchAnalysisEvent> delivery_;
};

} // namespace tonaro
