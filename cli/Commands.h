#pragma once

#include <QStringList>

namespace tonaro::cli {

// Exit statuses shared by every command.
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// Each command takes the arguments after its own name and returns the process exit status.
int runInfo(const QStringList& arguments);
int runAnalyze(const QStringList& arguments);
int runScan(const QStringList& arguments);
int runPng(const QStringList& arguments);
int runReport(const QStringList& arguments);
int runCompare(const QStringList& arguments);

} // namespace tonaro::cli
