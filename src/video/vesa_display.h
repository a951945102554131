// The 640x480x256 display through the 64 KB window, and the back buffer's way to it.
#pragma once
#include <cstdint>

class MemObject;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr uint32_t kScreenBytes = 307200;

void SetVideoMode(uint16_t mode);  // int 10h 4F02h
void SetWindow(uint16_t position);  // int 10h 4F05h, window A
void PresentBackBuffer(const MemObject* backBuffer);
void ClearScreen(uint8_t* window);
void ClearScreenAt(uint8_t* window, uint32_t firstBank);
void FillBankPattern();
