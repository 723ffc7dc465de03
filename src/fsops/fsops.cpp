// File service: filled by the file-service work.
