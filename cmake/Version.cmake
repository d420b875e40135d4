# The build number, the fourth part of the project's version, as the update check and the customizer give it;
# 0 for a version of three parts.

if(PROJECT_VERSION_TWEAK)
    set(QUILLMARK_BUILD_NUMBER ${PROJECT_VERSION_TWEAK})
else()
    set(QUILLMARK_BUILD_NUMBER 0)
endif()
