// Reads an .xlsx workbook back for the tests (python3's zipfile over its XML).
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// The workbook's sheets by name: {"frozen": "B2", "cells": {"A1": ...}, "marked": {"B2": "FFD8F0D0"}}.
inline QJsonObject readWorkbook(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(FMX_SOURCE_DIR "/tests/support/xlsx_cells.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "cannot read the workbook: " << p.readAllStandardError().toStdString();
        return {};
    }
    QJsonObject sheets;
    for (const QJsonValue& s :
         QJsonDocument::fromJson(p.readAllStandardOutput()).object()[QStringLiteral("sheets")].toArray())
        sheets.insert(s[QStringLiteral("name")].toString(), s);
    return sheets;
}

// The name of a cell; column and row from 0 (columns A to Z).
inline QString cellName(int col, int row) {
    return QString(QChar(u'A' + col)) + QString::number(row + 1);
}
