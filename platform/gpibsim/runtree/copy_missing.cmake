# Copies GPIB-32.ini into the bin folder unless it is already there (the operator's
# changes stay).
if(NOT EXISTS ${BIN_DIR}/GPIB-32.ini)
  file(COPY_FILE ${SOURCE_DIR}/GPIB-32.ini ${BIN_DIR}/GPIB-32.ini)
endif()
