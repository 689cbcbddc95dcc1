/*
 * Runs one batch analysis at a time and turns its events into table rows, counters and notices.
 * analyze() clears the state and hands the event stream to the delivery, which calls drain() with
 * a generation number. drain() gathers items in pending_ and passes them in blocks to
 * appendRows(), the one place where rows_ and its counters grow; finishScan() closes the run.
 * Emitting a signal can run observer code that starts or stops a run, so the generation is
 * compared again before a run is declared finished.
 */
#include "Tonaro/Library/LibraryViewModel.h"

#include "Tonaro/Presentation/ValueFormatting.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace tonaro {

namespace fs = std::filesystem;

LibraryViewModel::LibraryViewModel(std::shared_ptr<LibraryAnalyzing> analyzer,
                                   std::shared_ptr<FilePicking> filePicker, QObject* parent,
                                   std::shared_ptr<LogSink> logSink, Notice::Lifetime noticeLifetime)
    : QObject(parent), analyzer_(std::move(analyzer)), filePicker_(std::move(filePicker)),
      logger_("Library", std::move(logSink)), notice_(noticeLifetime, [this] { emit noticeChanged(); }) {
    connect(&table_, &LibraryTableModel::filterChanged, this, &LibraryViewModel::filterChanged);
    connect(&table_, &LibraryTableModel::searchTextChanged, this, &LibraryViewModel::searchTextChanged);
    connect(&table_, &LibraryTableModel::sortOrderChanged, this, &LibraryViewModel::sortOrderChanged);
    // The number of visible rows can change without a change in rows_, for instance through the
    // filter, so it follows the table's own model signals.
    connect(&table_, &LibraryTableModel::modelReset, this, &LibraryViewModel::visibleRowsChanged);
    connect(&table_, &LibraryTableModel::layoutChanged, this, &LibraryViewModel::visibleRowsChanged);
    connect(&table_, &LibraryTableModel::rowsInserted, this, &LibraryViewModel::visibleRowsChanged);
    // The subtitle also shows the failed and suspicious counters; these change together with
    // rows_, so rowsChanged covers them.
    connect(this, &LibraryViewModel::phaseChanged, this, &LibraryViewModel::subtitleChanged);
    connect(this, &LibraryViewModel::rowsChanged, this, &LibraryViewModel::subtitleChanged);
    connect(this, &LibraryViewModel::totalCountChanged, this, &LibraryViewModel::subtitleChanged);
}

// Destroying the delivery cancels the streams' work and waits for their workers.
LibraryViewModel::~LibraryViewModel() = default;

QString LibraryViewModel::title() const {
    if (roots_.size() == 1) {
        const fs::path& root = roots_.front();
        // A path that ends in a separator has no filename: "/music/albums/" goes through its
        // parent "/music/albums" to give "albums". For "/" both steps give an empty name, and the
        // root itself is shown.
        const fs::path name = root.has_filename() ? root.filename() : root.parent_path().filename();
        return displayPath(name.empty() ? root : name);
    }
    if (roots_.size() > 1)
        return QCoreApplication::translate("LibraryViewModel", "%1 ubicaciones").arg(roots_.size());
    return QCoreApplication::translate("LibraryViewModel", "Biblioteca");
}

QString LibraryViewModel::subtitle() const {
    QString text = phase_ == Phase::scanning
                       ? QCoreApplication::translate("LibraryViewModel", "%1 de %2 analizados")
                             .arg(rows_.size())
                             .arg(totalCount_)
                       : QCoreApplication::translate("LibraryViewModel", "%1 archivos").arg(rows_.size());
    text += QCoreApplication::translate("LibraryViewModel", " · %1 sospechosos").arg(suspiciousCount_);
    if (failedCount_ >= 1)
        text += QCoreApplication::translate("LibraryViewModel", " · %1 con error").arg(failedCount_);
    return text;
}

double LibraryViewModel::progress() const {
    // Until a total is known this also avoids a division by zero. Rows still waiting in pending_
    // are not counted, so the value moves in steps.
    if (totalCount_ < 1)
        return 0.0;
    return static_cast<double>(rows_.size()) / static_cast<double>(totalCount_);
}

QString LibraryViewModel::progressLabel() const {
    return ValueFormatting::percentLabel(progress());
}

std::vector<std::pair<LibraryViewModel::Category, int>> LibraryViewModel::categoryCounts() const {
    std::vector<std::pair<Category, int>> result;
    for (Category category : QualityVerdictPresenter::allCategories) {
        // The presenter's order() doubles as the index into the counters, here and in
        // appendRows(); it must stay below the number of categories and be different for each.
        const int count = categoryRowCounts_[static_cast<size_t>(QualityVerdictPresenter::order(category))];
        if (count > 0)
            result.emplace_back(category, count);
    }
    return result;
}

QVariantList LibraryViewModel::categoryCountList() const {
    QVariantList list;
    for (const auto& [category, count] : categoryCounts()) {
        list.append(QVariantMap{{QStringLiteral("category"), QualityVerdictPresenter::rawValue(category)},
                                {QStringLiteral("title"), QualityVerdictPresenter::title(category)},
                                {QStringLiteral("tone"), static_cast<int>(QualityVerdictPresenter::tone(category))},
                                {QStringLiteral("count"), count}});
    }
    return list;
}

void LibraryViewModel::setFilter(const Filter& filter) {
    table_.setFilter(filter);
}

void LibraryViewModel::setFilterKey(const QString& key) {
    // A key that gives no filter leaves the current one in place.
    if (auto filter = Filter::fromKey(key))
        setFilter(*filter);
}

void LibraryViewModel::setSearchText(const QString& text) {
    table_.setSearchText(text);
}

void LibraryViewModel::setSortOrder(SortOrder order) {
    table_.setSortOrder(std::move(order));
}

void LibraryViewModel::analyze(const std::vector<fs::path>& locations) {
    // Returns before anything is touched, so a run in progress and its notice survive an empty
    // list.
    if (locations.empty())
        return;
    notice_.dismiss();
    // The superseded run is stopped silently: its pending rows, its end and its notice never arrive.
    delivery_.stop();
    // These rows belong to the superseded run and would otherwise open the first block of the new
    // one.
    pending_.clear();

    // The table must hear of the reset before rows_ is emptied; endSourceReset() follows once the
    // new state is complete.
    table_.beginSourceReset();
    roots_ = locations;
    rows_.clear();
    totalCount_ = 0;
    failedCount_ = 0;
    suspiciousCount_ = 0;
    categoryRowCounts_.fill(0);
    table_.setFilter(Filter::all());
    // Assigned directly, since setPhase() would emit at once, before the new run is in place.
    phase_ = Phase::scanning;
    scanStart_.start();

    std::optional<TonaroError> startError;
    try {
        delivery_.start(analyzer_->analyzeLibrary(locations),
                        [this](int64_t generation) { drain(generation); });
    } catch (const TonaroError& error) {
        // Kept for later: observers first see the scanning phase, and the error is logged after
        // the signals.
        startError = error;
    }
    // Both values are read before the signals go out, because an observer may start another run
    // and change them.
    const int64_t generation = delivery_.generation();
    const bool started = delivery_.isRunning();

    // Published once the new run is in place, so an observer reacting to these sees a consistent state.
    emit rootsChanged();
    emit phaseChanged();
    emit rowsChanged();
    emit totalCountChanged();
    emit progressChanged();
    table_.endSourceReset();

    // A run that could not start ends at once, unless an observer started another meanwhile.
    if (!started && delivery_.generation() == generation && !delivery_.isRunning()) {
        if (startError)
            logger_.error("Falló el análisis por lotes: %{public}s", {startError->message()});
        // With no rows received, the notice of a failed start reports 0 files.
        finishScan();
    }
}

void LibraryViewModel::analyzeUrls(const QList<QUrl>& locations) {
    std::vector<fs::path> paths;
    for (const QUrl& url : locations) {
        // Other URLs are dropped; if none is local, analyze() gets an empty list and does nothing.
        // encodeName() gives the bytes the file system uses for the name.
        if (url.isLocalFile())
            paths.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    analyze(paths);
}

void LibraryViewModel::presentFolderPanel() {
    // The panel may answer after this object is gone; the QPointer is null by then and the answer
    // is ignored.
    QPointer<LibraryViewModel> self(this);
    filePicker_->chooseFolders([self](std::vector<fs::path> locations) {
        if (self)
            self->analyze(locations);
    });
}

void LibraryViewModel::drain(int64_t generation) {
    // Publishing a block notifies observers, which may start or stop a run: tryNext gives nothing after that.
    while (std::optional<BatchAnalysisEvent> event = delivery_.tryNext(generation)) {
        if (const auto* discovered = std::get_if<BatchDiscovered>(&*event)) {
            totalCount_ = discovered->total;
            emit totalCountChanged();
            emit progressChanged();
        } else {
            // Every event that is not a discovery is taken as an item; a further alternative in
            // the variant would make std::get throw here.
            pending_.emplace_back(std::get<BatchAnalysisItem>(*event), roots_);
            // The exchange empties pending_ before appendRows() emits, so an observer that calls
            // back in cannot publish the same rows twice. With 60 items, blocks go out at 24 and
            // 48, and the last 12 wait for the end of the run.
            if (pending_.size() >= rowBlockSize)
                appendRows(std::exchange(pending_, {}));
        }
    }
    // Without an end the function stops here, and items short of a full block stay in pending_ for
    // a later call.
    const std::optional<MainThreadEventDelivery<BatchAnalysisEvent>::End> end = delivery_.takeEnd(generation);
    if (!end)
        return;
    if (end->error)
        logger_.error("Falló el análisis por lotes: %{public}s", {end->error->message()});
    appendRows(std::exchange(pending_, {}));
    // Publishing the last block may have led an observer to start a new run, which must not be
    // marked finished by the old one.
    if (delivery_.generation() == generation && !delivery_.isRunning())
        finishScan();
}

void LibraryViewModel::cancel() {
    // The phase can still be scanning with no delivery running, for example when an observer
    // cancels while analyze() is announcing a run that failed to start. The phase is corrected
    // here, and the notice is left to the caller still on the stack.
    if (!delivery_.isRunning()) {
        if (phase_ == Phase::scanning)
            setPhase(Phase::finished);
        return;
    }
    const int64_t generation = delivery_.generation();
    delivery_.cancel();
    // Results that already arrived count as received; nothing more is taken from the stream.
    while (std::optional<BatchAnalysisEvent> event = delivery_.tryNext(generation)) {
        // Only items matter now; a discovery event still queued is skipped and the total stays as
        // it was.
        if (const auto* item = std::get_if<BatchAnalysisItem>(&*event))
            pending_.emplace_back(*item, roots_);
    }
    std::vector<LibraryRow> pending = std::exchange(pending_, {});
    delivery_.stop();
    // Set before the last rows are published, so observers of rowsChanged no longer see a scan.
    // finishScan() then finds the phase unchanged and only posts the notice.
    setPhase(Phase::finished);
    appendRows(std::move(pending));
    if (delivery_.generation() == generation && !delivery_.isRunning())
        finishScan();
}

void LibraryViewModel::appendRows(std::vector<LibraryRow> block) {
    if (block.empty())
        return;
    // Index of the first new row, which the table needs to tell old rows from new: with 48 rows
    // present it is 48.
    const size_t first = rows_.size();
    // Counted before the rows are moved out of the block, as their contents cannot be relied on
    // afterwards.
    for (const LibraryRow& row : block) {
        failedCount_ += row.errorMessage ? 1 : 0;
        suspiciousCount_ += row.isSuspicious ? 1 : 0;
        if (row.category)
            ++categoryRowCounts_[static_cast<size_t>(QualityVerdictPresenter::order(*row.category))];
    }
    rows_.insert(rows_.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    // The table is told once rows_ holds the new rows, and before rowsChanged, so observers find
    // both in step.
    table_.sourceRowsAppended(first);
    emit rowsChanged();
    emit progressChanged();
}

void LibraryViewModel::finishScan() {
    setPhase(Phase::finished);
    if (scanStart_.isValid()) {
        const double elapsedSeconds = static_cast<double>(scanStart_.elapsed()) / 1000.0;
        // The count is of rows received, failed ones included, so after a cancel it can be lower
        // than the total discovered.
        const QString summary =
            QCoreApplication::translate("LibraryViewModel", "%1 archivos analizados en %2")
                .arg(QString::number(rows_.size()), ValueFormatting::elapsedLabel(elapsedSeconds));
        notice_.post(summary);
        // The end of a run, also as a line a person or a test can follow in the log.
        logger_.info("Biblioteca: %{public}s", {summary.toStdString()});
    }
}

void LibraryViewModel::exportReport() {
    QPointer<LibraryViewModel> self(this);
    filePicker_->chooseReportDestination(CSVReport::suggestedName(roots_),
                                         [self](std::optional<fs::path> destination) {
                                             // No destination means the panel was cancelled;
                                             // nothing is written and no notice appears.
                                             if (self && destination)
                                                 self->saveReport(*destination);
                                         });
}

CSVReport::Outcome LibraryViewModel::saveReport(const fs::path& destination) {
    // Takes the rows as filtered, searched and sorted in the table, not all of rows_. The
    // outcome's notice is posted whatever the result.
    CSVReport::Outcome outcome = CSVReport::save(destination, visibleRows(), roots_);
    notice_.post(outcome.notice);
    return outcome;
}

void LibraryViewModel::dismissNotice() {
    notice_.dismiss();
}

void LibraryViewModel::setPhase(Phase phase) {
    if (phase == phase_)
        return;
    phase_ = phase;
    emit phaseChanged();
}

} // namespace tonaro
