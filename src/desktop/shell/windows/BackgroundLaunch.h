#pragma once

// While one lives, new windows open behind all others and leave the keyboard where it is: the user is typing
// in another program.
class BackgroundLaunch {
public:
    BackgroundLaunch() { s_isUnderWay = true; }
    ~BackgroundLaunch() { s_isUnderWay = false; }
    BackgroundLaunch(const BackgroundLaunch&) = delete;
    BackgroundLaunch& operator=(const BackgroundLaunch&) = delete;

    static bool isUnderWay() { return s_isUnderWay; }

private:
    static inline bool s_isUnderWay = false;
};
