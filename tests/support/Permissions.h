#pragma once

// Root may write anywhere, unless it lays that right aside.
void ObeyPermissions(bool obey);
