#pragma once

#include "Tonaro/Presentation/VerdictTone.h"
#include "TonaroDomain/QualityReport.h"

#include <QAbstractListModel>
#include <QString>
#include <optional>
#include <vector>

namespace tonaro {

// What the verdict card and the header's verdict button read of one quality report, all from the presenter
// and the formatting functions: the headline, the explanation, the evidence that decided, the tone, the
// confidence, and the measurements behind the verdict as label/value rows (roles "key", "label", "value").
// Empty without a report.
class QualityVerdictCardModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY reportChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY reportChanged)
    // The measurement that decided, with its numbers ("6 de 16 tramos con pared cerca de 16.0 kHz").
    Q_PROPERTY(QString evidence READ evidence NOTIFY reportChanged)
    // The verdict's tone, which the theme turns into colour and symbol; neutral without a report.
    Q_PROPERTY(tonaro::VerdictTone::Tone tone READ tone NOTIFY reportChanged)
    Q_PROPERTY(QString confidenceLabel READ confidenceLabel NOTIFY reportChanged)

  public:
    enum Role { keyRole = Qt::UserRole + 1, labelRole, valueRole };

    struct Row {
        QString key; // stable name for tests and accessibility ("cutoff", "bitDepth", …)
        QString label;
        QString value;
    };

    explicit QualityVerdictCardModel(QObject* parent = nullptr);

    void setReport(const std::optional<QualityReport>& report);
    const std::vector<Row>& rows() const { return rows_; }

    bool hasReport() const { return report_.has_value(); }
    QString headline() const;
    QString explanation() const;
    QString evidence() const;
    VerdictTone::Tone tone() const;
    QString confidenceLabel() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  signals:
    void reportChanged();

  private:
    std::optional<QualityReport> report_;
    std::vector<Row> rows_;
};

} // namespace tonaro
