#include "Tonaro/LibraryViewModel.h"

#include "Tonaro/ValueFormatting.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace tonaro {

namespace fs = std::filesystem;

// One batch run: its engine stream and the rows drained but not yet published as a block.
struct LibraryViewModel::Run {
    quint64 generation = 0;
    std::vector<fs::path> roots;
    EventStream<BatchAnalysisEvent> stream;
    std::vector<LibraryRow> pending;
};

namespace {

template <class T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN sorts first, so the comparison stays a strict weak order whatever the values.
int threeWay(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return threeWay(!std::isnan(a), !std::isnan(b));
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareField(const LibraryRow& a, const LibraryRow& b, LibraryViewModel::SortDescriptor::Field field,
                 const TextCollator& collator) {
    using Field = LibraryViewModel::SortDescriptor::Field;
    switch (field) {
    case Field::categoryOrder:
        return threeWay(a.categoryOrder(), b.categoryOrder());
    case Field::fileName:
        return collator.compare(a.fileName, b.fileName);
    case Field::folder:
        return collator.compare(a.folder, b.folder);
    case Field::codec:
        return collator.compare(a.codec, b.codec);
    case Field::bitrateKbps:
        return threeWay(a.bitrateKbps, b.bitrateKbps);
    case Field::sampleRate:
        return threeWay(a.sampleRate, b.sampleRate);
    case Field::cutoffHertz:
        return threeWay(a.cutoffHertz, b.cutoffHertz);
    case Field::holeRatio:
        return threeWay(a.holeRatio, b.holeRatio);
    case Field::verdictTitle:
        return collator.compare(a.verdictTitle, b.verdictTitle);
    case Field::isSuspicious:
        return threeWay(a.isSuspicious, b.isSuspicious);
    case Field::path:
        return collator.compare(displayPath(a.id), displayPath(b.id));
    }
    return 0;
}

// Blanks and tabs only: a line break typed into the search stays part of it.
QString trimmedBlanks(const QString& text) {
    auto isBlank = [](QChar character) {
        return character == u'\t' || character.category() == QChar::Separator_Space;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

bool LibraryViewModel::Filter::passes(const LibraryRow& row) const {
    switch (kind) {
    case Kind::all:
        return true;
    case Kind::suspicious:
        return row.isSuspicious;
    case Kind::category:
        return row.category == category;
    }
    return true;
}

QString LibraryViewModel::Filter::key() const {
    switch (kind) {
    case Kind::all:
        return QStringLiteral("all");
    case Kind::suspicious:
        return QStringLiteral("suspicious");
    case Kind::category:
        return QualityVerdictPresenter::rawValue(category);
    }
    return {};
}

std::optional<LibraryViewModel::Filter> LibraryViewModel::Filter::fromKey(QStringView key) {
    if (key == u"all")
        return all();
    if (key == u"suspicious")
        return suspicious();
    if (auto category = QualityVerdictPresenter::categoryFromRawValue(key))
        return ofCategory(*category);
    return std::nullopt;
}

void LibraryViewModel::sortRows(std::vector<LibraryRow>& rows, const SortOrder& order,
                                const TextCollator& collator) {
    std::stable_sort(rows.begin(), rows.end(), [&](const LibraryRow& a, const LibraryRow& b) {
        for (const SortDescriptor& descriptor : order) {
            const int comparison = compareField(a, b, descriptor.field, collator);
            if (comparison != 0)
                return descriptor.ascending ? comparison < 0 : comparison > 0;
        }
        return false;
    });
}

LibraryViewModel::LibraryViewModel(std::shared_ptr<LibraryAnalyzing> analyzer,
                                   std::shared_ptr<FilePicking> filePicker, QObject* parent,
                                   std::shared_ptr<LogSink> logSink)
    : QObject(parent), analyzer_(std::move(analyzer)), filePicker_(std::move(filePicker)),
      logger_("Library", std::move(logSink)) {}

// Destroying the streams cancels their work and waits for their workers, before QObject's destructor
// discards any drain call still posted to this object.
LibraryViewModel::~LibraryViewModel() = default;

double LibraryViewModel::progress() const {
    if (totalCount_ < 1)
        return 0.0;
    return static_cast<double>(rows_.size()) / static_cast<double>(totalCount_);
}

int LibraryViewModel::failedCount() const {
    return static_cast<int>(std::count_if(
        rows_.begin(), rows_.end(), [](const LibraryRow& row) { return row.errorMessage.has_value(); }));
}

int LibraryViewModel::suspiciousCount() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const LibraryRow& row) { return row.isSuspicious; }));
}

std::vector<std::pair<LibraryViewModel::Category, int>> LibraryViewModel::categoryCounts() const {
    std::array<int, QualityVerdictPresenter::allCategories.size()> counts{};
    for (const LibraryRow& row : rows_) {
        if (row.category)
            ++counts[static_cast<size_t>(QualityVerdictPresenter::order(*row.category))];
    }
    std::vector<std::pair<Category, int>> result;
    for (Category category : QualityVerdictPresenter::allCategories) {
        const int count = counts[static_cast<size_t>(QualityVerdictPresenter::order(category))];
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
                                {QStringLiteral("tone"),
                                 QualityVerdictPresenter::rawValue(QualityVerdictPresenter::tone(category))},
                                {QStringLiteral("count"), count}});
    }
    return list;
}

const std::vector<LibraryRow>& LibraryViewModel::visibleRows() const {
    if (!visibleRows_) {
        const QString query = trimmedBlanks(searchText_);
        const TextCollator::Search search = collator_.search(query);
        std::vector<LibraryRow> kept;
        for (const LibraryRow& row : rows_) {
            if (!filter_.passes(row))
                continue;
            if (!query.isEmpty() && !search.foundIn(row.fileName) && !search.foundIn(row.folder))
                continue;
            kept.push_back(row);
        }
        sortRows(kept, sortOrder_, collator_);
        visibleRows_ = std::move(kept);
    }
    return *visibleRows_;
}

void LibraryViewModel::setFilter(const Filter& filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    emit filterChanged();
    invalidateVisibleRows();
}

void LibraryViewModel::setFilterKey(const QString& key) {
    if (auto filter = Filter::fromKey(key))
        setFilter(*filter);
}

void LibraryViewModel::setSearchText(const QString& text) {
    if (text == searchText_)
        return;
    searchText_ = text;
    emit searchTextChanged();
    invalidateVisibleRows();
}

void LibraryViewModel::setSortOrder(SortOrder order) {
    if (order == sortOrder_)
        return;
    sortOrder_ = std::move(order);
    emit sortOrderChanged();
    invalidateVisibleRows();
}

void LibraryViewModel::analyze(const std::vector<fs::path>& locations) {
    if (locations.empty())
        return;
    // The superseded run is stopped silently: its pending rows, its end and its notice never arrive.
    retireCurrentRun();

    const bool filterWasAll = filter_ == Filter::all();
    const bool hadNotice = notice_.has_value();
    roots_ = locations;
    rows_.clear();
    totalCount_ = 0;
    filter_ = Filter::all();
    notice_.reset();
    phase_ = Phase::scanning;
    scanStart_.start();

    auto run = std::make_unique<Run>();
    run->generation = ++generation_;
    run->roots = locations;
    std::optional<TonaroError> startError;
    try {
        run->stream = analyzer_->analyzeLibrary(locations);
    } catch (const TonaroError& error) {
        startError = error;
    }
    const quint64 generation = run->generation;
    if (!startError && run->stream.isValid())
        run_ = std::move(run);

    // Published once the new run is in place, so an observer reacting to these sees a consistent state.
    emit phaseChanged();
    emit rowsChanged();
    emit totalCountChanged();
    emit progressChanged();
    if (!filterWasAll)
        emit filterChanged();
    if (hadNotice)
        emit noticeChanged();
    invalidateVisibleRows();

    if (run_ && run_->generation == generation) {
        connectRun(*run_);
    } else if (generation_ == generation && !run_) {
        if (startError)
            logger_.error("Falló el análisis por lotes: %{public}s", {startError->message()});
        finishScan();
    }
}

void LibraryViewModel::analyzeUrls(const QList<QUrl>& locations) {
    std::vector<fs::path> paths;
    for (const QUrl& url : locations) {
        if (url.isLocalFile())
            paths.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    analyze(paths);
}

void LibraryViewModel::connectRun(Run& run) {
    QPointer<LibraryViewModel> self(this);
    const quint64 generation = run.generation;
    // Runs on the producer's thread: it only posts a drain to the main thread.
    run.stream.setNotifier([self, generation] {
        if (LibraryViewModel* receiver = self.data()) {
            QMetaObject::invokeMethod(
                receiver,
                [self, generation] {
                    if (self)
                        self->drain(generation);
                },
                Qt::QueuedConnection);
        }
    });
}

void LibraryViewModel::drain(quint64 generation) {
    auto isCurrent = [&] { return run_ && run_->generation == generation; };
    if (!isCurrent()) {
        reapRetiredRuns();
        return;
    }
    // Publishing a block notifies observers, which may start or stop a run: re-check after each event.
    while (isCurrent()) {
        std::optional<BatchAnalysisEvent> event = run_->stream.tryNext();
        if (!event)
            break;
        if (const auto* discovered = std::get_if<BatchDiscovered>(&*event)) {
            totalCount_ = discovered->total;
            emit totalCountChanged();
            emit progressChanged();
        } else {
            run_->pending.emplace_back(std::get<BatchAnalysisItem>(*event), run_->roots);
            if (run_->pending.size() >= rowBlockSize)
                appendRows(std::exchange(run_->pending, {}));
        }
    }
    if (!isCurrent() || !run_->stream.isEnded())
        return;
    if (auto error = run_->stream.error())
        logger_.error("Falló el análisis por lotes: %{public}s", {error->message()});
    // The worker has finished, so releasing its stream does not wait.
    std::unique_ptr<Run> ended = std::move(run_);
    appendRows(std::move(ended->pending));
    if (generation_ == generation && !run_)
        finishScan();
}

void LibraryViewModel::cancel() {
    if (!run_) {
        if (phase_ == Phase::scanning)
            setPhase(Phase::finished);
        return;
    }
    const quint64 generation = run_->generation;
    run_->stream.cancel();
    // Results that already arrived count as received; nothing more is taken from the stream.
    while (run_ && run_->generation == generation) {
        std::optional<BatchAnalysisEvent> event = run_->stream.tryNext();
        if (!event)
            break;
        if (const auto* item = std::get_if<BatchAnalysisItem>(&*event))
            run_->pending.emplace_back(*item, run_->roots);
    }
    if (!run_ || run_->generation != generation)
        return;
    std::vector<LibraryRow> pending = std::exchange(run_->pending, {});
    retireCurrentRun();
    setPhase(Phase::finished);
    appendRows(std::move(pending));
    if (generation_ == generation && !run_)
        finishScan();
}

void LibraryViewModel::retireCurrentRun() {
    if (!run_)
        return;
    std::unique_ptr<Run> run = std::move(run_);
    run->stream.cancel();
    run->pending.clear();
    // A worker that has not reached its next cancellation check is left to wind down; joining it here would
    // block the user interface. Its stream is released once it ends (reapRetiredRuns).
    while (run->stream.tryNext()) {
    }
    if (!run->stream.isEnded())
        retired_.push_back(std::move(run));
}

void LibraryViewModel::reapRetiredRuns() {
    std::erase_if(retired_, [](const std::unique_ptr<Run>& run) {
        while (run->stream.tryNext()) {
        }
        return run->stream.isEnded();
    });
}

void LibraryViewModel::appendRows(std::vector<LibraryRow> block) {
    if (block.empty())
        return;
    rows_.insert(rows_.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    invalidateVisibleRows();
    emit rowsChanged();
    emit progressChanged();
}

void LibraryViewModel::finishScan() {
    setPhase(Phase::finished);
    if (scanStart_.isValid()) {
        const double elapsedSeconds = static_cast<double>(scanStart_.elapsed()) / 1000.0;
        setNotice(QCoreApplication::translate("LibraryViewModel", "%1 archivos analizados en %2")
                      .arg(QString::number(rows_.size()), ValueFormatting::elapsedLabel(elapsedSeconds)));
    }
}

void LibraryViewModel::exportReport() {
    QPointer<LibraryViewModel> self(this);
    filePicker_->chooseReportDestination(CSVReport::suggestedName(roots_),
                                         [self](std::optional<fs::path> destination) {
                                             if (self && destination)
                                                 self->saveReport(*destination);
                                         });
}

CSVReport::Outcome LibraryViewModel::saveReport(const fs::path& destination) {
    CSVReport::Outcome outcome = CSVReport::save(destination, visibleRows(), roots_);
    setNotice(outcome.notice);
    return outcome;
}

void LibraryViewModel::dismissNotice() {
    setNotice(std::nullopt);
}

void LibraryViewModel::setPhase(Phase phase) {
    if (phase == phase_)
        return;
    phase_ = phase;
    emit phaseChanged();
}

// Every new notice is announced, even one with the same text, so the screen restarts its dismissal timer.
void LibraryViewModel::setNotice(std::optional<QString> notice) {
    if (!notice && !notice_)
        return;
    notice_ = std::move(notice);
    emit noticeChanged();
}

void LibraryViewModel::invalidateVisibleRows() {
    visibleRows_.reset();
    emit visibleRowsChanged();
}

} // namespace tonaro
