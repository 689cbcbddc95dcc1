#pragma once

#include "TonaroDomain/Logger.h"

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace tonaro {

// Keeps one running instance per user. The first launch listens on a local socket in a folder only its user
// may enter; a later launch hands its files over that socket (HandOverMessage), waits for the acknowledgement
// and ends. A message that is malformed, comes from another user or names a missing file is refused with one
// log line.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    enum class Outcome {
        primary,     // no instance was running: this one listens now
        handedOver,  // the running instance took the files
        refused,     // the running instance refused them (for example a missing file)
        unavailable, // no private folder for the socket: this one runs on its own
    };

    // One answer byte after each message.
    static constexpr char acknowledged = 0x06;
    static constexpr char refusedAnswer = 0x15;
    // A connection that has not sent a whole message by then is dropped.
    static constexpr std::chrono::milliseconds messageTimeout{2000};

    // <XDG_RUNTIME_DIR or the temporary folder>/org.tonaro.Tonaro/instance; the folder is made (or its mode
    // set back to 0700) when it belongs to this user. Empty when no such folder can be had.
    static QString standardSocketPath();

    explicit SingleInstance(QString socketPath, Logger logger = Logger("App"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `files` (absolute paths) to a running instance, or, when none answers, starts listening.
    Outcome start(const std::vector<std::filesystem::path>& files,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

  signals:
    // Files another launch handed over, all present when checked; empty when it only asked to come forward.
    void filesReceived(const std::vector<std::filesystem::path>& files);

  private:
    std::optional<Outcome> handOver(const std::vector<std::filesystem::path>& files,
                                    std::chrono::milliseconds timeout);
    bool listen();
    void accept();

    QString socketPath_;
    Logger logger_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace tonaro
