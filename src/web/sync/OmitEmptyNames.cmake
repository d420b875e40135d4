# The generated writers put a text attribute on every element, empty or not; the service's vocabulary leaves
# an empty "name" or "src" out, so that an unnamed list is <list> and not <list name="">.
# usage: cmake -DFILE=QMWebSyncC.cpp -P OmitEmptyNames.cmake
file(READ ${FILE} code)
set(attribute "\tsoap_set_attr\\(soap, \"(name|src)\", soap_std__string2s\\(soap, \\(\\(([a-z]+)\\*\\)a\\)->(name|src)\\), 1\\);")
string(REGEX MATCHALL "${attribute}" found "${code}")
list(LENGTH found count)
# request's src, and the names of fn, map, list, val and include.
if(NOT count EQUAL 6)
    message(FATAL_ERROR "${FILE}: ${count} text attributes where the vocabulary has 6")
endif()
string(REGEX REPLACE "${attribute}"
    "\tif (!((\\2*)a)->\\3.empty())\n\t\tsoap_set_attr(soap, \"\\1\", ((\\2*)a)->\\3.c_str(), 1);" code "${code}")
file(WRITE ${FILE} "${code}")
