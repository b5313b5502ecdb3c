// What a test drew, pixel by pixel: a widget grabbed as 32-bit RGB, and a
// pixel's colour without its alpha.

#pragma once

#include <QImage>
#include <QWidget>

inline QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
