/*
 * Turns one quality report into a flat list of measurement rows plus a set of text properties.
 * setReport() is the only place where state changes: it stores the report and builds the rows
 * once, while the property getters make a new presenter from the stored report at each call.
 * Without a report the rows and texts are empty.
 */
#include "Tonaro/Spectrogram/QualityVerdictCardModel.h"

#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "Tonaro/Presentation/ValueFormatting.h"

namespace tonaro {

QualityVerdictCardModel::QualityVerdictCardModel(QObject* parent) : QAbstractListModel(parent) {}

void QualityVerdictCardModel::setReport(const std::optional<QualityReport>& report) {
    // The number of rows can change between reports, so the whole change is bracketed as a reset;
    // views must not read rows_ while it is being rebuilt.
    beginResetModel();
    report_ = report;
    rows_.clear();
    if (report_) {
        const QualityVerdictPresenter presenter{*report_};
        rows_.push_back({QStringLiteral("cutoff"), QStringLiteral("Corte"),
                         ValueFormatting::frequencyLabel(report_->cutoffFrequency, true)});
        rows_.push_back({QStringLiteral("steepness"), QStringLiteral("Caída"), presenter.steepnessLabel()});
        // The ratio is a fraction: 0.125 is shown as 12.5 percent.
        rows_.push_back({QStringLiteral("holeRatio"), QStringLiteral("Huecos"),
                         ValueFormatting::fixedPoint(report_->spectralHoleRatio * 100.0, 1) + QStringLiteral(" %")});
        // Only where the bit depth says something (lossless files).
        if (const std::optional<QString> bitDepth = presenter.bitDepthLabel())
            rows_.push_back({QStringLiteral("bitDepth"), QStringLiteral("Profundidad"), *bitDepth});
    }
    endResetModel();
    // Sent after the reset has ended, so handlers see the new report and the new rows together. It
    // is sent on every call, even when the report is equal to the last one.
    emit reportChanged();
}

QString QualityVerdictCardModel::headline() const {
    return report_ ? QualityVerdictPresenter{*report_}.headline() : QString();
}

QString QualityVerdictCardModel::explanation() const {
    return report_ ? QualityVerdictPresenter{*report_}.explanation() : QString();
}

QString QualityVerdictCardModel::evidence() const {
    return report_ ? QualityVerdictPresenter{*report_}.evidence() : QString();
}

VerdictTone::Tone QualityVerdictCardModel::tone() const {
    if (!report_)
        return VerdictTone::Tone::Neutral;
    return QualityVerdictPresenter::tone(QualityVerdictPresenter{*report_}.category());
}

QString QualityVerdictCardModel::confidenceLabel() const {
    return report_ ? QualityVerdictPresenter{*report_}.confidenceLabel() : QString();
}

int QualityVerdictCardModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is one of the rows, and rows have no children; returning the size there would
    // make the list look like a tree.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant QualityVerdictCardModel::data(const QModelIndex& index, int role) const {
    // An index kept from before a reset may point past the new end, so the row is checked against
    // the current size.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case keyRole:
        return row.key;
    case labelRole:
    case Qt::DisplayRole:
        return row.label;
    case valueRole:
        return row.value;
    default:
        return {};
    }
}

QHash<int, QByteArray> QualityVerdictCardModel::roleNames() const {
    // Views written in QML bind to these names, so renaming one breaks them without a compile
    // error.
    return {{keyRole, "key"}, {labelRole, "label"}, {valueRole, "value"}};
}

} // namespace tonaro
