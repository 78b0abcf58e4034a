#pragma once

#include <QWidget>

#include <functional>

namespace z7 {

// A picture drawn by a painting routine at the widget's size, so it stays
// sharp at any pixel density. Transparent where the routine paints nothing.
class VectorPicture : public QWidget
{
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter &, const QRectF &)>;

    explicit VectorPicture(Paint paint, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Paint m_paint;
};

} // namespace z7
