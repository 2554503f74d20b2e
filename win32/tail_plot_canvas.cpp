// The picture's own window: its class, its layout on WM_SIZE and its painting.
#include "tail_plot_canvas.h"

#include <utility>

#include "tail_plot_painter.h"

namespace hushtail::win32 {

void TailPlotCanvas::Register() {
    // The initializer of a local static runs only at the first call; later calls find the result,
    // even a failed one, and do not register again.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &TailPlotCanvas::Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    static_cast<void>(registered);
}

// The window finds its object through this pointer, so the object must stay at its address; that
// is why it cannot be copied.
TailPlotCanvas::TailPlotCanvas(HWND window, std::wstring fontFace)
    : window_(window), fontFace_(std::move(fontFace)) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TailPlotCanvas::~TailPlotCanvas() {
    // The window may have been destroyed before its object. If it still exists, clearing the
    // pointer sends its later messages to DefWindowProcW.
    if (::IsWindow(window_)) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    }
}

// layOut is kept and called again at each WM_SIZE, so whatever it captures must last as long as
// this object is attached.
void TailPlotCanvas::Show(LayOut layOut) {
    layOut_ = std::move(layOut);
    LayOutPicture();
}

void TailPlotCanvas::LayOutPicture() {
    RECT client{};
    ::GetClientRect(window_, &client);
    if (layOut_) {
        // A client rectangle starts at 0, 0, so right and bottom are the width and height.
        picture_ = layOut_(client.right, client.bottom);
    }
    ::InvalidateRect(window_, nullptr, FALSE);
}

// Serves both WM_PAINT, through the buffer, and WM_PRINTCLIENT directly. It has to fill the
// background itself, since WM_ERASEBKGND erases nothing.
void TailPlotCanvas::Paint(HDC dc) const {
    if (layOut_) {
        PaintTailPlot(dc, picture_, fontFace_);
        return;
    }
    RECT client{};
    ::GetClientRect(window_, &client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

void TailPlotCanvas::PaintBuffered() {
    PAINTSTRUCT paint{};
    // BeginPaint is called even when nothing can be drawn: it validates the window, and without it
    // WM_PAINT would keep coming back.
    const HDC dc = ::BeginPaint(window_, &paint);
    RECT client{};
    ::GetClientRect(window_, &client);
    // A window made too small for any picture has no bitmap to draw into.
    if (client.right <= 0 || client.bottom <= 0) {
        ::EndPaint(window_, &paint);
        return;
    }
    const HDC buffer = ::CreateCompatibleDC(dc);
    // Made to match dc, not buffer: a new memory context holds a monochrome bitmap, and one
    // compatible with it would have no colours.
    const HBITMAP bitmap = ::CreateCompatibleBitmap(dc, client.right, client.bottom);
    const HGDIOBJ old = ::SelectObject(buffer, bitmap);
    Paint(buffer);
    ::BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    ::SelectObject(buffer, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(buffer);
    ::EndPaint(window_, &paint);
}

// Until its object is attached, and after it has gone, the window is a white area.
LRESULT CALLBACK TailPlotCanvas::Procedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto* self = reinterpret_cast<TailPlotCanvas*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_SIZE:
            self->LayOutPicture();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // every pixel is painted
        case WM_PAINT:
            self->PaintBuffered();
            return 0;
        case WM_PRINTCLIENT:
            self->Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace hushtail::win32
