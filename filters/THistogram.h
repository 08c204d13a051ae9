// THistogram: the levels dialog's bar chart of the image's red, green and
// blue histograms, or of their average (grey), all on one scale. The owner
// fills the counts and then switches layers, which renders the chart anew.
// The counts start at zero, so a chart drawn before the image was counted
// shows the empty background. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

class THistogram : public QWidget {
    Q_OBJECT
public:
    explicit THistogram(QWidget* parent = nullptr);
    ~THistogram() override;

    // Red, green and blue, 256 counts each.
    int* counts() { return reinterpret_cast<int*>(counts_); }

    void SetRed(bool on);
    void SetGreen(bool on);
    void SetBlue(bool on);
    void SetGray(bool on);
    void Update();

    bool red = true, green = true, blue = true, gray = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}

private:
    uint8_t* counts_;
    QImage image{10, 10, QImage::Format_RGB32};
};
