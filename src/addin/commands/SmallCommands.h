#pragma once

void DoGotoQuillmark();
void DoHelp();
void DoPromo();
