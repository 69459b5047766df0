// Plain records and numbers shared by every part of the toolkit's C-style interface.
#pragma once

#include <cstdint>

class qzWidget;

// A widget handle: the widget's toolkit part; null means no widget.
using qzHandle = qzWidget*;

// Words carry numbers, packed colours and pointers, so they are pointer-sized.
using qzWord = std::intptr_t;

// 96 bytes on the original 32-bit layout: the same word numbers, each word pointer-sized here.
constexpr int qzRecordWords = 24;
struct qzCallbackRecord {
    qzWord word[qzRecordWords] = {}; // word 0: the reason or event type
};

// Called as function (handle, clientData, record); record may be null.
using qzCallbackFn = void (*)(qzHandle widget, qzWord clientData, qzCallbackRecord* record);

struct qzCallbackPair {
    qzCallbackFn function = nullptr;
    qzWord clientData = 0;
};

// Reasons the widget model itself reports.
constexpr qzWord qzReasonWindowClosed = 6667;

// Placement of a widget in its form; the layout unit interprets it.
struct qzPosition {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t flags = 0;
    std::int32_t fractionBase = 0;
};
constexpr std::int32_t QZ_PIXEL = 0x10000;
constexpr std::int32_t QZ_CONSTRAINT = 0x2000;

// Resource numbers.
enum : int {
    QZR_CALLBACK = 0,
    QZR_BACKGROUND = 1,
    QZR_DESTROY_CALLBACK = 4,
    QZR_SENSITIVE = 6,
    QZR_EXPOSE_CALLBACK = 7,
    QZR_FOCUS_CALLBACK = 8,
    QZR_FOREGROUND = 9,
    QZR_FONT = 10,
    QZR_FRACTION_BASE = 11,
    QZR_HEIGHT = 13,
    QZR_NAME = 14,
    QZR_MAX_HEIGHT = 18,
    QZR_MAX_WIDTH = 19,
    QZR_MIN_HEIGHT = 23,
    QZR_MIN_WIDTH = 24,
    QZR_RESIZE_CALLBACK = 28,
    QZR_STATE = 31,
    QZR_TITLE = 33,
    QZR_USER_DATA = 36,
    QZR_WIDTH = 37,
    QZR_X = 38,
    QZR_Y = 39,
    QZR_SCREEN_X = 40,
    QZR_SCREEN_Y = 41,
};
