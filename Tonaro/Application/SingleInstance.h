#pragma once

#include "TonaroDomain/Logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace tonaro {

// Keeps one running instance per user through the session bus, as desktop applications do. The first launch
// owns the name org.tonaro.Tonaro and answers org.freedesktop.Application on /org/tonaro/Tonaro; a later
// launch (or a file manager, through the bus) calls Open with the files' file:// URIs, or Activate without
// files, or ActivateAction("compare") with two files' URIs, and ends. The session bus only lets the user's
// own programs call. A call that is malformed, or whose
// URIs do not all name a readable file or folder, is answered with an error and leaves one log line.
class SingleInstance : public QDBusVirtualObject {
    Q_OBJECT

  public:
    enum class Outcome {
        primary,     // no instance was running: this one owns the name now
        handedOver,  // the running instance took the files
        refused,     // the running instance refused them (for example a missing file)
        unavailable, // no session bus, or the running instance did not answer: this one runs on its own
    };

    static constexpr const char* serviceName = "org.tonaro.Tonaro";
    static constexpr const char* objectPath = "/org/tonaro/Tonaro";
    static constexpr const char* interfaceName = "org.freedesktop.Application";
    // The error of a refused Open: its message says why, in Spanish.
    static constexpr const char* refusedError = "org.tonaro.Tonaro.Error.Refused";
    // The one action: its parameter is the two files' file:// URIs ("as"), A then B.
    static constexpr const char* compareAction = "compare";

    explicit SingleInstance(QDBusConnection bus, Logger logger = Logger("App"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Owns the name, or, when another instance has it, hands `files` (absolute paths) to it. The running
    // instance may take up to `timeout` to answer.
    Outcome start(const std::vector<std::filesystem::path>& files,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // The same for a comparison of two files: a running instance is asked to compare them.
    Outcome startComparing(const std::filesystem::path& first, const std::filesystem::path& second,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    // "file://" and the path's bytes percent-encoded: any byte survives, UTF-8 or not.
    static QString fileURI(const std::filesystem::path& file);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  signals:
    // Files another launch handed over, each a readable file or folder when checked; empty when it only
    // asked the program to come forward.
    void filesReceived(const std::vector<std::filesystem::path>& files);
    // Two readable files another launch asked to compare.
    void comparisonReceived(const std::filesystem::path& first, const std::filesystem::path& second);

  private:
    bool ownName();
    Outcome ownOrHandOver(const QDBusMessage& call, std::chrono::milliseconds timeout);
    // Nothing when the name has no owner any more.
    std::optional<Outcome> handOver(QDBusMessage call, std::chrono::milliseconds timeout);
    void open(const QDBusMessage& message, const QDBusConnection& connection);
    void activateAction(const QDBusMessage& message, const QDBusConnection& connection);
    void refuse(const QDBusMessage& message, const QDBusConnection& connection, const QString& errorName,
                const QString& reason);

    QDBusConnection bus_;
    Logger logger_;
    bool ownsName_ = false;
};

} // namespace tonaro
