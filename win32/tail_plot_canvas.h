// The child window the picture of a track's end is drawn in: laid out again for every size it
// takes, so that the picture always fills it, and drawn into a bitmap first, so that a resize
// does not flicker. It draws into the device context WM_PRINTCLIENT gives it as well.
#pragma once

#include <functional>
#include <string>

#include "tail_picture.h"
#include "windows_api.h"

namespace hushtail::win32 {

class TailPlotCanvas {
  public:
    // The window class the dialog template names for the picture.
    static constexpr const wchar_t* kClassName = L"HushtailTailPlot";
    // Registers the class, once for the process; before the template is made into a window.
    static void Register();

    // The picture at a size in pixels.
    using LayOut = std::function<hushtail::plot::TailPlot(double width, double height)>;

    // window: a window of the class, white until Show; fontFace: the face of its texts.
    TailPlotCanvas(HWND window, std::wstring fontFace);
    ~TailPlotCanvas();
    TailPlotCanvas(const TailPlotCanvas&) = delete;
    TailPlotCanvas& operator=(const TailPlotCanvas&) = delete;

    // The picture from now on, laid out for the window's size now and at every change of it.
    void Show(LayOut layOut);

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void LayOutPicture();
    void Paint(HDC dc) const;
    void PaintBuffered();

    HWND window_;
    std::wstring fontFace_;
    LayOut layOut_;
    hushtail::plot::TailPlot picture_;
};

}  // namespace hushtail::win32
