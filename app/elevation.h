// Administrator rights: whether this copy has them, what a copy with them lets in, a restart with them.
#pragma once

void ReadAdminRights();
void AllowTaskbarMessages();  // call once the main window exists and "TaskbarCreated" is registered
void RestartAsAdministrator();
