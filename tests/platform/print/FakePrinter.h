// A printer that records what the print commands ask of it: jobs, pages with their orientation and the
// pictures drawn on them. Several TFakePrinter objects may share one record, as the commands open a printer
// each time. The tests write the pictures they print with WritePlainPicture.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "platform/print/TPrinter.h"

// A picture of one colour written into dir, for the print commands to read; its path.
inline QString WritePlainPicture(const QString& dir, const QString& name, int w, int h, QRgb rgb) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(rgb);
    const QString path = dir + "/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

struct TFakePrinterRecord {
    QSize PortraitPage{850, 1100}; // Letter at 100 dpi
    int Dpi = 100;
    TPageOrientation Orientation = TPageOrientation::Portrait;
    // Every call in order: "Begin:<title>", "NewPage", "Orientation:L"/"Orientation:P", "Draw", "End",
    // "Abort".
    QStringList Calls;
    struct TDraw {
        QImage Image;
        QRect Rect;
    };
    struct TPage {
        TPageOrientation Orientation;
        QList<TDraw> Draws;
    };
    QList<TPage> Pages;
    int ThrowAtDraw = -1; // the Draw call (from 0) that throws
    int DrawCalls = 0;
    bool InJob = false;

    // The calls as one text, readable in a failure.
    std::string CallText() const { return Calls.join(" | ").toStdString(); }

    QSize PageSize() const {
        return Orientation == TPageOrientation::Portrait ? PortraitPage : PortraitPage.transposed();
    }
};

class TFakePrinter : public TPrinter {
public:
    explicit TFakePrinter(std::shared_ptr<TFakePrinterRecord> record) : fRecord(std::move(record)) {}

    bool Begin(const QString& title, QString*) override {
        fRecord->Calls << "Begin:" + title;
        fRecord->InJob = true;
        fRecord->Pages.append({fRecord->Orientation, {}});
        return true;
    }
    bool NewPage(QString*) override {
        fRecord->Calls << "NewPage";
        fRecord->Pages.append({fRecord->Orientation, {}});
        return true;
    }
    bool SetOrientation(TPageOrientation orientation) override {
        fRecord->Calls << QString("Orientation:") + (orientation == TPageOrientation::Landscape ? "L" : "P");
        fRecord->Orientation = orientation;
        return true;
    }
    TPageOrientation Orientation() const override { return fRecord->Orientation; }
    QSize PageSizePx() const override { return fRecord->PageSize(); }
    int Dpi() const override { return fRecord->Dpi; }
    bool Draw(const QImage& image, const QRect& rect, QString*) override {
        fRecord->Calls << "Draw";
        if (fRecord->DrawCalls++ == fRecord->ThrowAtDraw) throw std::runtime_error("paper jam");
        fRecord->Pages.last().Draws.append({image, rect});
        return true;
    }
    bool End(QString*) override {
        fRecord->Calls << "End";
        fRecord->InJob = false;
        return true;
    }
    void Abort() override {
        fRecord->Calls << "Abort";
        fRecord->InJob = false;
    }

private:
    std::shared_ptr<TFakePrinterRecord> fRecord;
};
